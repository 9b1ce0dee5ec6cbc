// A fake desktop application for tests of the desktop's program choice: a desktop entry under
// $XDG_DATA_HOME/applications (each test binary has a private one) whose program, a shell script,
// writes the arguments it was started with, one a line, to its record file. The folder's
// mimeinfo.cache lists it for its types, as update-desktop-database would. Install the fakes
// before the process first asks GIO about applications: GIO reads the folders once.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace fake_desktop_app {

struct FakeApp {
    std::string id;      // "lv-fake-editor.desktop"
    std::string script;  // its program
    std::string record;  // the arguments of the last start, one a line
};

inline std::string DataHome() {
    const char* home = std::getenv("XDG_DATA_HOME");
    return home ? home : "";
}

// Adds `id` to the applications of each of `types` in the folder's mimeinfo.cache.
inline void Register(const std::filesystem::path& folder, const std::string& id,
                     const std::string& types) {
    const std::filesystem::path cache = folder / "mimeinfo.cache";
    std::map<std::string, std::string> apps;
    std::ifstream in(cache);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) apps[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::istringstream list(types);
    for (std::string type; std::getline(list, type, ';');)
        if (!type.empty() && apps[type].find(id + ";") == std::string::npos) apps[type] += id + ";";
    std::ofstream out(cache);
    out << "[MIME Cache]\n";
    for (const auto& [type, ids] : apps) out << type << "=" << ids << "\n";
}

// Installs the application `stem`.desktop named `name` for the MIME types `types` ("a/b;c/d;").
inline FakeApp Install(const std::string& stem, const std::string& name, const std::string& types) {
    namespace fs = std::filesystem;
    const fs::path home = DataHome();
    fs::create_directories(home / "applications");
    fs::create_directories(home / "fake-apps");
    const std::string script = (home / "fake-apps" / (stem + ".sh")).string();
    const std::string record = (home / "fake-apps" / (stem + ".args")).string();
    // Written aside and renamed, so a reader never sees half a record.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << record << ".$$' && mv '" << record << ".$$' '" << record << "'\n";
    ::chmod(script.c_str(), 0755);
    std::ofstream((home / "applications" / (stem + ".desktop")).string())
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nIcon=text-x-generic\nExec='"
        << script << "' %f\nMimeType=" << types << "\n";
    Register(home / "applications", stem + ".desktop", types);
    return {.id = stem + ".desktop", .script = script, .record = record};
}

// Makes `id` the desktop's default application for `type` ($XDG_CONFIG_HOME/mimeapps.list).
inline void SetDefault(const std::string& type, const std::string& id) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config) return;
    std::filesystem::create_directories(config);
    std::ofstream(std::string(config) + "/mimeapps.list")
        << "[Default Applications]\n" << type << "=" << id << "\n";
}

// The record once the application wrote one within `ms` milliseconds ("" when it did not).
inline std::string WaitForRecord(const FakeApp& app, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(app.record);
        if (in) return {std::istreambuf_iterator<char>(in), {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

inline void ClearRecord(const FakeApp& app) {
    std::error_code ec;
    std::filesystem::remove(app.record, ec);
}

}  // namespace fake_desktop_app
