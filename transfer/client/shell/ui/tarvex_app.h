// The client's application object: the shared state every window reaches (version text, fonts,
// clipboard formats, image store, exit code, the last-key flag). The library's facade and what
// the main frame offers other windows (its application commands, bringing it forward) are filled
// by start-up and the main frame while it exists; until then they are empty. The services of the
// program, assembled once at start-up, are a record of their own (client_services.h).
#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transfer/client/shell/ui/image_store.h"

class KT_Tvx;

namespace tarvex {

class AppCommands;
class CDsProp;

class CTarvexApp {
public:
    // The program's version (major.minor.release.build in 16-bit parts, most significant first);
    // nullopt when it could not be read.
    std::optional<std::uint64_t> product_version;
    // Fonts of the client: 12 normal, 12 italic, 13 bold, 14 bold.
    std::array<QFont, 4> fonts;
    CImageStore images;
    KT_Tvx* facade = nullptr;
    // The main window's application commands (its Help menu), which the browse windows' Help
    // menus run too; null without a main window.
    AppCommands* app_commands = nullptr;
    // Brings the main frame to the foreground, or with false only shows it when it is hidden or
    // minimised (RestoreMainFrame, lib_hooks.h); empty without one.
    std::function<void(bool)> restore_main_frame;
    // The data-source property sheet that is open (ds_prop.h), or null: while set, other windows
    // keep their property commands off.
    CDsProp* open_ds_sheet = nullptr;
    // The login name of the process ("" when unknown).
    std::string user_name;
    // Service mode is on: a background instance runs the requests while no window is open.
    bool service_mode = false;
    // 0 while running; 1 exit asked by the user, 2 automatic exit.
    int exit_code = 0;
    // Whether the last key pressed was Escape (read by in-place editors).
    bool last_key_escape = false;

    // The clipboard formats of the client, in this order: data sources, browse clipboard,
    // browse drag and drop, the shell's preferred drop effect.
    static const std::array<QString, 4>& ClipboardFormats();

    // Fills the version from the build, the fonts and the images.
    void Init();
    // The version text ("2.8.1b"); empty without a version.
    [[nodiscard]] QString GetVersionText() const;

    // The one application object (made on first use).
    static CTarvexApp& Get();
};

}  // namespace tarvex
