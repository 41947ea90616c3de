#pragma once
// Loads the library's objects into the test process with scripted connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScriptedConnection.h"
#include "korvex/Resources.h"
#include "korvex/TestSupport.h"

namespace brivelx_test {

class Loaded : public ::testing::Test {
 protected:
  void SetUp() override { Load(); }
  void TearDown() override {
    brivelx::LibraryUnload();
    brivelx::testing::SetConnectionMaker(nullptr);
  }

  // Attaches with scripted connections (`prepare` runs on each as it is made),
  // or with the library's own imitation ports.
  void Load(bool scripted = true) {
    if (scripted)
      brivelx::testing::SetConnectionMaker([this](int mode) {
        auto c = std::make_unique<ScriptedConnection>(mode, journal);
        connection[mode] = c.get();
        if (prepare) prepare(*c);
        return c;
      });
    else
      brivelx::testing::SetConnectionMaker(nullptr);
    brivelx::LibraryLoad(nullptr);
  }
  void Reload(bool scripted = true) {
    brivelx::LibraryUnload();
    journal = Journal();
    Load(scripted);
  }

  static CDeviceID Board(int32_t slot = 2, int32_t type = 3) {
    CDeviceID id{};
    id.devType = type;
    id.slot = slot;
    return id;
  }

  static std::string LogPath() { return korvex::testing::TempDir() + "/transfer.log"; }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Journal journal;
  ScriptedConnection* connection[6] = {};
  std::function<void(ScriptedConnection&)> prepare;
};

}  // namespace brivelx_test
