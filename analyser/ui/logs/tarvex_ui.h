// TarvexUi: the windows' side of the transfer-client driver (tarvex.h): the Qt waits of its
// commands (the events keep running in a QEventLoop between polls; a command waited for without a
// time-out shows a cancellable "waiting" dialog), the open web site the commands name, and the
// message for a text the client may not be given.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/logs/tarvex.h"

class ClsLogSet;
class ClsWebsite;
class QWidget;
class UcRemoteLogFields;

namespace TarvexUi {

// The Qt waits, for the program's services (services.h: waits).
[[nodiscard]] std::shared_ptr<const Tarvex::WaitHooks> QtWaitHooks();
// The window that parents the waiting dialog (nullptr: the active window).
void SetWaitOwner(QWidget* owner);

// The open web site's Id ("" when none) and the setting "UseTarvex" (false without settings).
[[nodiscard]] std::string CurrentSiteId();
[[nodiscard]] bool UseTarvex();

// When the command holds a text that may not cross to the client, tells the user which and
// answers true (the command is then not run).
[[nodiscard]] bool RefuseCommand(const Tarvex::Command& command);

// Runs the command unless it is refused; the driver's result.
bool Run(const Tarvex::Command& command);
// The same with the reason of a failure (a refused command: refused, the user told).
[[nodiscard]] Tarvex::Outcome RunWithReason(const Tarvex::Command& command);

// A log set's remote location as the client is given it.
[[nodiscard]] Tarvex::RemoteFields FieldsOf(const ClsLogSet& log_set);
// Registers with the client every log set of the site that downloads from a server and whose data
// source the client's data-source file does not hold (a site made by the New Web Site wizard, or
// one from before the client knew it), while the client is installed and used (by the options, or
// by the user's command at hand: asked_for). Nothing is asked or shown; a set whose texts may not
// cross is left out. The number of sets registered.
int RegisterMissingSources(ClsWebsite& site, bool asked_for = false);

// "Pick with Browser..." of the remote-log fields: lets the user pick the server's logs directory
// in the client's browse window, starting at the fields' server, user and directory (waiting with
// the cancellable "waiting" dialog). A pick sets the server and the directory (ending in "/") and
// answers true; a cancelled pick changes nothing; a failed one (a server field the pick refuses, a
// text that may not cross, a missing client, the client's error) tells the user why and changes
// nothing.
bool PickRemoteFolder(std::string& server, bool anonymous, std::string_view user_name,
                      std::string& logs_dir);
// Makes PickRemoteFolder the picker of the fields' "Pick with Browser..." button.
void ConnectPicker(UcRemoteLogFields& fields);

// The question "You cannot <what> ... Would you like to install Tarvex now?" (Yes/No, No the
// default); Yes runs Tarvex::InstallClient.
void OfferInstall(const std::string& first_words);

}  // namespace TarvexUi
