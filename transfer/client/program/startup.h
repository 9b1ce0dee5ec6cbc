// The client's start: one running instance per user, every command line handed to it, the
// library, the main window and the remote-control channel set up in order.
//
//   tarvex                  start (or bring up) the client
//   tarvex <command line>   run a line of the command language in the running client
//   tarvex QUIT             end a running client; without one, end at once
//   tarvex DISPATCH         run without windows or questions until a normal start replaces it
//   ... /NOREST             as the second or a later argument: do not resume interrupted requests
//   tarvex --help           print the usage on standard output and end (no window, no instance)
//
// Exit status: 0 for a process that ran the client or handed its line over, 1 when start-up
// failed.
#pragma once

namespace tarvex {

int RunTarvex(int argc, char** argv);

}  // namespace tarvex
