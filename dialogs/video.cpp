#include "dialogs/video.h"

TForm10::TForm10(TComponent* owner) : TForm(owner) {
    Name = "Form10";
    Caption = "Videosignal";
    ClientWidth = 174;
    ClientHeight = 294;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    struct Value {
        TLabel** label;
        TEdit** edit;
        TSpinButton** spin;
        const char* caption;
        const char* text;
        int maxLength;
    } values[] = {{&Label1, &Edit1, &CSpinButton1, "Helligkeit", "128", 3},
                  {&Label2, &Edit2, &CSpinButton2, "Kontrast", "128", 3},
                  {&Label3, &Edit3, &CSpinButton3, "Chroma", "750", 4},
                  {&Label4, &Edit4, &CSpinButton4, "Luma", "1630", 4}};
    int top = 8;
    for (int i = 0; i < 4; ++i, top += 32) {
        String n = String(1, char('1' + i));
        *values[i].label = createControl<TLabel>(this, "Label" + n, 8, top + 4, 70, 16);
        (*values[i].label)->Caption = values[i].caption;
        *values[i].edit = createControl<TEdit>(this, "Edit" + n, 84, top, 50, 22);
        (*values[i].edit)->Text = values[i].text;
        (*values[i].edit)->MaxLength = values[i].maxLength;
        *values[i].spin = createControl<TSpinButton>(this, "CSpinButton" + n, 138, top, 18, 22);
    }

    struct Box {
        TCheckBox** box;
        const char* caption;
        bool ticked;
    } boxes[] = {{&CheckBox1, "Videosignal aus", false},
                 {&CheckBox2, "Testbild aktiv", false},
                 {&CheckBox3, "Farbe an", true},
                 {&CheckBox4, "Farbe automatisch", true},
                 {&CheckBox5, "PLL - Automatik", false}};
    for (int i = 0; i < 5; ++i, top += 22) {
        *boxes[i].box =
            createControl<TCheckBox>(this, "CheckBox" + String(1, char('1' + i)), 8, top, 158, 20);
        (*boxes[i].box)->Caption = boxes[i].caption;
        (*boxes[i].box)->Checked.setQuietly(boxes[i].ticked);
    }

    top += 8;
    SpeedButton1 = createControl<TSpeedButton>(this, "SpeedButton1", 8, top, 70, 25);
    SpeedButton1->Caption = "abbrechen";
    SpeedButton3 = createControl<TSpeedButton>(this, "SpeedButton3", 84, top, 25, 25);
    SpeedButton3->Caption = "R";
    SpeedButton2 = createControl<TSpeedButton>(this, "SpeedButton2", 114, top, 52, 25);
    SpeedButton2->Caption = "------>";
}
