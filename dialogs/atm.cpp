/*
 * Builds the ATM Extended dialog in code and, on accept, checks the four position fields before
 * copying them into atmPositions. Cancel only closes. Accept writes nothing until every field has
 * passed the range check, so a single bad field leaves all four stored positions as they were.
 */
#include "dialogs/atm.h"

#include "core/model.h"
#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"

TForm17::TForm17(TComponent* owner) : TForm(owner) {
    Name = "Form17";
    Caption = "ATM Extended";
    ClientWidth = 290;
    ClientHeight = 196;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    Label1 = b.label("Label1", "Positionen :", 16, 12);
    Label6 = b.label("Label6", "(Wertebereich 30-255)", 110, 12);
    Label2 = b.label("Label2", "BLZ", 16, 44);
    Label3 = b.label("Label3", "KTO", 16, 72);
    Label4 = b.label("Label4", "Betrag", 16, 100);
    Label5 = b.label("Label5", "Währung"_cp, 16, 128);
    Edit1 = b.add<TEdit>("Edit1", 110, 40, 50, 21);
    Edit2 = b.add<TEdit>("Edit2", 110, 68, 50, 21);
    Edit3 = b.add<TEdit>("Edit3", 110, 96, 50, 21);
    Edit4 = b.add<TEdit>("Edit4", 110, 124, 50, 21);
    // Three characters are enough for the largest allowed value, 255.
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4}) e->MaxLength = 3;
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 174, 160, 100, 25);
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 16, 160, 100, 25);

    SpeedButton1->OnClick = handler(this, &TForm17::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm17::SpeedButton2Click);
}

void TForm17::SpeedButton1Click(TObject*) {
    Close();
}

void TForm17::SpeedButton2Click(TObject*) {
    const TEdit* edits[4] = {Edit1, Edit2, Edit3, Edit4};
    int positions[4];
    for (int i = 0; i < 4; ++i) {
        // Letters count as out of range, like an empty field.
        positions[i] = StrToIntDef(edits[i]->Text, 999);
        // The bounds are inclusive. For example, 30 and 255 pass, but 29 or 256 stops the loop at
        // that field with the message.
        if (positions[i] < ATM_POSITION_MIN || positions[i] > ATM_POSITION_MAX) {
            ShowMessage(atmMessages[TXT_ATM_RANGE]);
            return;
        }
    }
    // The cast keeps every value whole, because each one was checked to lie in 30..255.
    for (int i = 0; i < 4; ++i) atmPositions[i] = std::uint8_t(positions[i]);
    Close();
}
