// The configuration text file (".vkm"): 177 lines, one item per line, Windows-1252, lines
// ending in LF (CR LF is read as well). Line 1 names the device image file that belongs to
// it; the rest is the screen text, the cell maps and field tables of the four data sets and
// the device settings. These routines need no window: the screen captions come and go through
// the caller.
#pragma once

#include "core/model.h"
#include "platform/text.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <string_view>

constexpr int CONFIG_LINE_COUNT = 177;

using ScreenCaptions = std::array<String, CELL_COUNT>;

// Writes the 177 lines from the model, with `imageLine` as line 1 and the cells' captions as
// the screen lines. A CR or LF inside a text is written as a blank, so that no text can split
// its line and shift the lines after it.
void writeConfigText(std::ostream& out, const String& imageLine, const ScreenCaptions& captions);

struct ConfigTextTarget {
    // Line 1, the image file's name, as soon as it is read (before any other line).
    std::function<void(const String& imageLine)> imageLine;
    // The caption of screen cell `cell` from the screen lines.
    std::function<void(int cell, const String& caption)> caption;
};

// Reads the lines into the model. A line may have any length; a missing line, or a list with
// fewer values than its table, leaves the members it would have set as they were, and values
// beyond a table's end are ignored. Returns the number of lines read (at most 177).
int readConfigText(std::istream& in, const ConfigTextTarget& target);

// Numbers as the file has them: blanks, a sign and digits; anything else ends the number, and
// a text without digits gives 0. Values beyond 32 bits are held at the nearest limit.
std::int32_t configNumber(std::string_view text);

// --- file names ---
// The folder part of a path, up to and including its last "/" or "\" (empty without one).
String folderOf(const String& path);
// The name part of a path, behind its last "/" or "\".
String nameOf(const String& path);

// The two files a save writes, from the path chosen in the save dialog.
struct SaveNames {
    String folder;    // with its trailing separator
    String textPath;  // the configuration text file
    String imagePath; // the device image file, beside it
};
SaveNames saveNames(const String& chosenPath);

// The image file named by line 1 of a text file in `folder`: an absolute path as it stands, a
// relative one inside `folder`. "\" counts as a separator; a Windows path with a drive letter
// cannot exist here, so its file name is looked for in `folder`.
String imagePathFor(const String& folder, const String& imageLine);
