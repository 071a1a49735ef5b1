#pragma once
// Makes the images compiled into the shell library available under ":/icons/" (a static
// library's resources must be registered by a call that the linker keeps).

void InitShellResources();
