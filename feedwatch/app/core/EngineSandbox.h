#pragma once

// The browser engine refuses to start as root with its sandbox on, as other Chromium-based
// programs do. For root the sandbox is turned off for this process only; any other user keeps it.
// Must run before the application object exists. Returns true when it turned the sandbox off.
bool turnEngineSandboxOffForRoot(bool runningAsRoot);

// True when the process runs with the effective user id of root.
bool runningAsRoot();
