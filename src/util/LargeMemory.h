#pragma once

#include <cstddef>

class QByteArray;
class QFile;

namespace vindera {

// Asks for huge pages over the part of a large block of memory that can hold them: one page
// fault then fills two megabytes instead of four kilobytes. Only advice: a system without
// them goes on with ordinary pages.
void AdviseHugePages(void* block, std::size_t bytes);

// The rest of an open file from its position, read into memory advised as above. False when
// reading failed.
bool ReadRestOfFile(QFile& file, QByteArray& bytes);

} // namespace vindera
