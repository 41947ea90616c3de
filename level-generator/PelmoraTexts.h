/*
 * Holds the captions and messages as inline constexpr pointers, so sources that include this
 * header share one definition of each name. The start-up tests compare several of these messages
 * as literal strings, so a change of wording has to be made there too.
 */
#pragma once
// The level generator's own texts.
namespace pelmora {

inline constexpr const char* kAppTitle = "Pelmora";
inline constexpr const char* kCaptionDialog = "KV-3x Level Generator";
inline constexpr const char* kCaptionVariant1 = "KV-31 Level Generator";
inline constexpr const char* kCaptionVariant2 = "KV-32 Level Generator";
inline constexpr const char* kTextCantLock = "Can't Lock the device";
inline constexpr const char* kTextUnsupported = "Unsupported Hardware Version)";
inline constexpr const char* kTextNoAlteraFile = "No Altera-file.";
inline constexpr const char* kTextBadAlteraFile = "Bad format Altera-file.";
inline constexpr const char* kTextProgrammingError = "Programming Error.";
inline constexpr const char* kTextErrorCaption = "Error";
inline constexpr const char* kCaptionAbout = "About Pelmora";
inline constexpr const char* kTextAbout = "Pelmora Version 1.0";

}  // namespace pelmora
