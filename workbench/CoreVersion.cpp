// Version of the workbench core, shown in the about box.
namespace workbench {
extern const char* const CoreVersion = "2.0";
}
