/*
 * Builds the POS Extended dialog and moves its values between the controls and config. The ten
 * slot buttons share group 1, so one of them is down; Edit4 and the action buttons show that slot,
 * and selectedKeywordSlot names it. FormCreate gathers the slot and action buttons into arrays by
 * name, and the slot handler, showKeywordSlot and commitKeywordSlot index those arrays, so
 * FormCreate must have run first. A slot click commits the shown slot and shows the clicked one.
 * Accepting writes the general fields and the down slot.
 */
#include "dialogs/pos_extd.h"

#include "platform/builder.h"
#include "platform/sysutils.h"

#include <algorithm>

// Starts at 0 to match AKTION1, which the constructor puts down.
std::int32_t selectedKeywordSlot = 0;

TForm12::TForm12(TComponent* owner) : TForm(owner) {
    Name = "Form12";
    Caption = "POS Extended";
    ClientWidth = 490;
    ClientHeight = 342;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    Label1 = b.label("Label1", "Startdefinition :", 16, 16);
    Edit1 = b.add<TEdit>("Edit1", 180, 12, 294, 21);
    // On accept, the lengths of the start and end texts are stored as the texts' sizes, next to
    // the texts.
    Edit1->MaxLength = 28;
    Label2 = b.label("Label2", "Endedefinition :", 16, 44);
    Edit2 = b.add<TEdit>("Edit2", 180, 40, 294, 21);
    Edit2->MaxLength = 28;

    Label3 = b.label("Label3", "Allgemein :", 16, 80);
    CheckBox1 = b.add<TCheckBox>("CheckBox1", "Begrenzung auf 40 Zeichen/Zeile", 180, 78, 294, 20);
    CheckBox2 = b.add<TCheckBox>("CheckBox2", "Header einblenden", 180, 100, 294, 20);
    CheckBox2->Visible = false;

    Label5 = b.label("Label5", "Leerzeichendefinition :", 16, 130);
    Label6 = b.label("Label6", "max. Anzahl (1-20)", 180, 130);
    Edit3 = b.add<TEdit>("Edit3", 320, 126, 40, 21);
    Edit3->MaxLength = 2;
    FlatRadioButton1 = b.add<TFlatRadioButton>("FlatRadioButton1", "Max-Mode", 180, 154, 130, 20);
    FlatRadioButton2 = b.add<TFlatRadioButton>("FlatRadioButton2", "Skip_mode", 320, 154, 130, 20);
    FlatRadioButton1->Checked = true;

    Label7 = b.label("Label7", "Schlüsselwortdefinition :"_cp, 16, 192);
    TSpeedButton** slots[] = {&AKTION1, &AKTION2, &AKTION3, &AKTION4, &AKTION5,
                              &AKTION6, &AKTION7, &AKTION8, &AKTION9, &AKTION10};
    // slots holds ten entries, so POS_KEYWORD_COUNT must not exceed ten. Slot k sits at 180 + 29k;
    // for example, the tenth sits at 441 and ends at 468, inside the 490-pixel form.
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        *slots[k] =
            b.add<TSpeedButton>("AKTION" + IntToStr(k + 1), IntToStr(k + 1), 180 + 29 * k, 188, 27, 24);
        (*slots[k])->GroupIndex = 1;
    }
    AKTION1->Down = true;
    Edit4 = b.add<TEdit>("Edit4", 180, 218, 294, 21);
    Edit4->MaxLength = 14;

    // The action buttons form a group of their own, apart from the blank mode.
    Label8 = b.label("Label8", "Aktion :", 16, 250);
    struct {
        TRadioButton** button;
        const char* name;
        String caption;
        int left, top;
        bool visible;
    } actions[] = {
        {&AKT1, "AKT1", "keine", 180, 248, true},
        {&AKT2, "AKT2", "Farbe rot", 180, 248, false},
        {&AKT3, "AKT3", "Farbe gelb", 180, 248, false},
        {&AKT4, "AKT4", "Farbe schwarz", 180, 248, false},
        {&AKT5, "AKT5", "Farbe weiß"_cp, 180, 248, false},
        {&AKT6, "AKT6", "Senden", 320, 248, true},
        {&AKT7, "AKT7", "Großbuchstaben"_cp, 180, 270, true},
        {&AKT8, "AKT8", "Relais 3 sek.", 320, 270, true},
    };
    // AKT2..AKT5 share AKT1's place and stay invisible, so only four actions can be picked by
    // hand.
    for (const auto& a : actions) {
        *a.button = b.add<TRadioButton>(a.name, a.caption, a.left, a.top, 130, 20);
        (*a.button)->GroupIndex = 1;
        (*a.button)->Visible = a.visible;
    }
    AKT1->Checked = true;

    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 16, 306, 100, 25);
    SpeedButton2 = b.add<TSpeedButton>("SpeedButton2", "übernehmen"_cp, 374, 306, 100, 25);

    OnCreate = handler(this, &TForm12::FormCreate);
    // All slot buttons share one handler, which finds the sender's slot in keywordSlotButtons.
    for (TSpeedButton** s : slots) (*s)->OnClick = handler(this, &TForm12::AKTION1Click);
    SpeedButton1->OnClick = handler(this, &TForm12::SpeedButton1Click);
    SpeedButton2->OnClick = handler(this, &TForm12::SpeedButton2Click);
}

void TForm12::FormCreate(TObject*) {
    // Array index k holds AKTION(k+1) and index a holds AKT(a+1); a is also the action number kept
    // in config, for example 5 for "Senden". A name without a matching component gives a null
    // entry.
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k)
        keywordSlotButtons[std::size_t(k)] =
            dynamic_cast<TSpeedButton*>(FindComponent("AKTION" + IntToStr(k + 1)));
    for (int a = 0; a < KEYWORD_ACTION_COUNT; ++a)
        keywordActionButtons[std::size_t(a)] =
            dynamic_cast<TRadioButton*>(FindComponent("AKT" + IntToStr(a + 1)));
}

// If more than one button were checked, the highest index would win.
int TForm12::checkedAction() const {
    int action = -1;
    for (int a = 0; a < KEYWORD_ACTION_COUNT; ++a)
        if (keywordActionButtons[std::size_t(a)]->Checked) action = a;
    return action;
}

void TForm12::commitKeywordSlot(int k) {
    config.posExtKeywordLength[k] = std::int32_t(Edit4->Text->size());
    config.posExtKeyword[k] = Edit4->Text;
    // An action outside the buttons (from a file or a device) showed none checked; it stays.
    const int action = checkedAction();
    if (action >= 0) config.posExtKeywordAction[k] = action;
}

void TForm12::showKeywordSlot(int k) {
    // Putting this slot down releases the other slot of group 1.
    keywordSlotButtons[std::size_t(k)]->Down = true;
    selectedKeywordSlot = k;
    Edit4->Text = config.posExtKeyword[k];
    // All actions are cleared first, so an action outside 0..7 shows none checked;
    // commitKeywordSlot then keeps it, so action 9 stays 9.
    for (TRadioButton* button : keywordActionButtons) button->Checked = false;
    const std::int32_t action = config.posExtKeywordAction[k];
    if (action >= 0 && action < KEYWORD_ACTION_COUNT)
        keywordActionButtons[std::size_t(action)]->Checked = true;
}

void TForm12::AKTION1Click(TObject* sender) {
    const auto slot = std::find(keywordSlotButtons.begin(), keywordSlotButtons.end(), sender);
    if (slot == keywordSlotButtons.end()) return;
    const int k = int(slot - keywordSlotButtons.begin());
    // A click on the slot already shown changes nothing; its edits wait for the next switch or for
    // accept.
    if (k == selectedKeywordSlot) return;
    // The commit must come first: showing the new slot first would overwrite Edit4 and lose the
    // old slot's edits.
    commitKeywordSlot(selectedKeywordSlot);
    showKeywordSlot(k);
}

void TForm12::SpeedButton2Click(TObject*) {
    config.posExtLimit40 = CheckBox1->Checked ? 1 : 0;
    config.posExtStartLength = std::int32_t(Edit1->Text->size());
    config.posExtStartText = Edit1->Text;
    config.posExtShowHeader = CheckBox2->Checked ? 1 : 0;
    config.posExtEndLength = std::int32_t(Edit2->Text->size());
    config.posExtEndText = Edit2->Text;
    // The device takes the count's low byte, so a negative count would arrive as 236 and more.
    config.posExtBlankMax = std::clamp(StrToIntDef(Edit3->Text, 0), 0, POS_BLANK_MAX_LIMIT);
    config.posExtBlankMode = FlatRadioButton1->Checked ? 0 : 1;
    // The down slot is the one showKeywordSlot made selectedKeywordSlot, so its unsaved edits go
    // into the model here.
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k)
        if (keywordSlotButtons[std::size_t(k)]->Down) {
            commitKeywordSlot(k);
            break;
        }
    // This matches slot 0, which the POS dialog shows on the next opening.
    selectedKeywordSlot = 0;
    Close();
}

void TForm12::SpeedButton1Click(TObject*) {
    // Keywords that a slot switch committed stay in the model.
    Close();
}
