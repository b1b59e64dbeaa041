/*
 * Builds the Form13 window, which loads language.txt when it is constructed.
 */
#include "language/language.h"

#include "language/language_file.h"

TForm13::TForm13(TComponent* owner) : TForm(owner) {
    Name = "Form13";
    Caption = "Form13";
    loadLanguageFile();
}
