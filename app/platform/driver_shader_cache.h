#pragma once

namespace todo {

// Keeps the graphics driver's shader cache off the disk for this process,
// unless the user has configured that cache. Call first thing in main,
// before the QGuiApplication is made (the driver reads its settings when the
// first window's graphics context is created) and before any other thread
// starts.
void keepDriverShaderCacheOffDisk();

}  // namespace todo
