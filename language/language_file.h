// "language.txt": the translated captions of the windows and the texts of the message tables,
// read once at start-up from the working folder.
//
// The file: line 1 names the language and is skipped; then 24 sections in a fixed order. Section 1
// starts with its count line, every later section with a header line (skipped, whatever it holds)
// and then its count line. The count (read like atoi) says how many text lines follow. A text line
// is a quoted text: "text" CR LF. Texts go to a window's caption routine (with the line's index in
// its section) or to a message table (line k gives entry k).
#pragma once

#include <functional>
#include <string_view>

constexpr int LANGUAGE_LINE_MAX = 120;                   // a line as read: 119 characters and a NUL
constexpr int LANGUAGE_TEXT_MAX = LANGUAGE_LINE_MAX - 4; // less the quotes and the CR: 116
constexpr int LANGUAGE_SECTION_COUNT = 24;

// The text of the current text line, NUL-terminated; the caption routines read it.
extern char languageLine[LANGUAGE_TEXT_MAX + 1];

// Walks the bytes of a language file. For each text line of section 1..24 it puts the line's
// text in `languageLine` and calls deliver(section, index). Nothing outside the file's bytes is
// touched; reading stops where the file ends, so a short file changes only what it holds.
void readLanguageSections(std::string_view bytes,
                          const std::function<void(int section, unsigned index)>& deliver);

// True for the sections that fill a message table, false for the window sections.
bool isLanguageTableSection(int section);

// Hands `languageLine` to the target of a section: the window's caption routine, or the
// section's table (lines beyond the table's size are dropped).
void deliverLanguageText(int section, unsigned index);

// readLanguageSections with every text going to its target.
void applyLanguageText(std::string_view bytes);

// Reads "language.txt" from the working folder and applies it; shows "language.txt not found !!!"
// when it is not a regular file that can be read.
void loadLanguageFile();
