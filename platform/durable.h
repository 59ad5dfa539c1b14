// Making what was written durable: the one call through which every file we replace or
// compact, and the folder that names it, is asked to reach the disk.
#pragma once

namespace durable {

// fsync of the open file or folder; 0, or -1 with errno set.
int Sincroniza(int fd);

}  // namespace durable
