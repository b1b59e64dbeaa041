// Caption routines: one per translated window. The language loader calls a window's routine for
// every text line of that window's section of "language.txt", with the line's index in the
// section, after putting the line's text in `languageLine`.
#pragma once

void applyForm1Text(unsigned index);
void applyForm2Text(unsigned index);
void applyForm4Text(unsigned index);
void applyForm5Text(unsigned index);
void applyForm6Text(unsigned index);
void applyForm7Text(unsigned index);
void applyForm8Text(unsigned index);
void applyForm9Text(unsigned index);
void applyForm10Text(unsigned index);
void applyForm11Text(unsigned index);
void applyForm12Text(unsigned index);
void applyForm14Text(unsigned index);
void applyForm15Text(unsigned index);
void applyForm16Text(unsigned index);
void applyForm17Text(unsigned index);
void applyNetzscanText(unsigned index);
