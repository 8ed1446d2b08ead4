// The routine the render thread calls once per frame, inside the open scene.
#pragma once

using FrameRoutine = void (*)();
