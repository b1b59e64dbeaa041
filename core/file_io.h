// Files the program reads and writes: only regular files are opened for reading (a folder, a
// FIFO or a device named in a configuration must not block or mislead the reader), and a file
// is replaced only once its new content is complete.
#pragma once

#include "platform/text.h"

#include <fstream>
#include <sstream>

// True when `path` (Windows-1252) names a regular file, or a link to one.
bool isRegularFile(const String& path);

// Opens a regular file for reading as bytes; the stream is not open for anything else.
void openForReading(std::ifstream& in, const String& path);

// A file written under a fresh temporary name beside the file it replaces and renamed over it
// only when all of it was written, so that a full disk or a read-only folder leaves the old file
// whole. When the path is a symbolic link, the file the link points to is replaced, in its own
// folder, and the link stays.
class ReplacingFile {
public:
    explicit ReplacingFile(const String& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& stream() { return content_; }
    // Writes out the temporary file. False when anything failed (the disk is full, the folder
    // cannot be written); the temporary file is then gone.
    bool finish();
    // Finishes the temporary file and renames it into place. False when anything failed; the
    // temporary file is then gone and the old file untouched.
    bool commit();
    // Drops the temporary file.
    void discard();

private:
    String target_; // the file replaced: the path, or the end of its chain of links
    String temporary_;
    std::ostringstream content_;
    bool finished_ = false;
    bool done_ = false;
};
