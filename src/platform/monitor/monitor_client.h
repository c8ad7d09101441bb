// The monitor's side: the running nodes of a game directory, and watching one of them. The
// node's screen goes into this program's screen model, so the terminal view (platform/screen/view.h)
// shows it exactly as a node's own terminal would; keys go back as the node's local keys.
// Paths are relative to the current directory, which is the game directory.
#pragma once

#include <string>
#include <vector>

#include "platform/monitor/wire.h"

namespace monitor {

// How long a node may take to greet (it answers at its next wait, a few milliseconds at most).
inline constexpr int GreetingTimeoutMs = 2000;

// The greetings of every node that answers on its socket, by node number. Sockets nobody answers
// on (left by a killed node) are passed over. False when the run folder cannot be read; no run
// folder at all is no node.
bool ListNodes(std::vector<Hello>& nodes, std::string& reason);

// Connects to node `node` and asks to watch it: its frames then go into the screen model at
// every wait, and the bells it rings ring here. False, with the reason, when the node is not
// running, refuses, or cannot be reached.
bool Watch(int node, Hello& hello, std::string& reason);
// The node has ended, refused a message, or sent something that is not its screen.
bool WatchEnded();
const std::string& WatchEndReason();  // empty when the node simply ended
// A key for the node, as typed at its local keyboard. False when the node has gone.
bool SendKey(Key key);
void StopWatching();

}  // namespace monitor
