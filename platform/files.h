// Whole files as the program reads and writes them: configurations, images and the language file
// are small, so they are read at once and written at once.
#pragma once

#include "platform/text.h"

#include <string>
#include <string_view>

namespace platform {

// Reads the regular file `path` (or the file a link to one names) whole into `bytes`. False,
// without waiting, when `path` names nothing readable or no regular file (a folder, a FIFO, a
// device). A read error part-way ends the file there.
bool readRegularFile(const String& path, std::string& bytes);

// Writes `bytes` into a file of a name no file had before, in `folder` (with its trailing
// separator; empty for the working folder), the name beginning with `stem`, and puts it on disk.
// When `replaces` names an existing file, the new one takes its permission bits and, where the
// user may set it, its group, so that replacing that file by the new one changes neither.
// Returns the new file's path, or an empty text when anything failed; nothing is left then.
String writeFreshFile(const String& folder, const String& stem, std::string_view bytes,
                      const String& replaces = String());

} // namespace platform
