// EngineBinding's tables: the operating-system, user-agent and browser tables of the roaming
// folder handed to the engine. The forms without an engine hand them to the program's
// (Engine::Current); a run passes its own.
#pragma once

#include <string>

class IEngine;

namespace EngineBinding {

// What a table load handed over.
struct TableLoad {
    bool loaded = false;  // the file was read and parsed
    int rows = 0;         // rows handed to the engine
};
// OperatingSystems_Init, then every OperatingSystem row of the file in order; a file that cannot
// be loaded gives the engine's built-in rows (OperatingSystems_InitDefault) instead.
TableLoad LoadOperatingSystems(IEngine& engine, const std::string& path);
TableLoad LoadOperatingSystems(const std::string& path);
// Every UserAgent row, then every Browser row of the file, in order; a file that cannot be loaded
// hands over nothing. Call after the reports are registered with the engine.
TableLoad LoadUserAgents(IEngine& engine, const std::string& path);
// The two loads to the program's engine (Engine::Current).
TableLoad LoadUserAgents(const std::string& path);

}  // namespace EngineBinding
