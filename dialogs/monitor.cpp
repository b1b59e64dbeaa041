/*
 * Builds the data monitor window and handles its buttons. The pause flag and row count live in the
 * Tags of BitBtn2 and ListView1 through setPaused and setRowCount, and each button handler sets
 * the lamp colour together with the pause flag. Closing the window, by the cancel button or
 * otherwise, runs FormClose, which resets the main window's device state.
 */
#include "dialogs/monitor.h"

#include "core/main.h"
#include "core/protocol.h"
#include "platform/application.h"
#include "platform/builder.h"
#include "platform/system.h"
#include "serial/Serial.h"

TForm16::TForm16(TComponent* owner) : TForm(owner) {
    Name = "Form16";
    Caption = "Form16";
    ClientWidth = 632;
    ClientHeight = 327;
    BorderStyle = bsSingle;
    Position = poScreenCenter;

    ControlBuilder b(this);
    ListView1 = b.add<TListView>("ListView1", 8, 8, 616, 272);
    ListView1->ViewStyle = vsReport;
    ListView1->Color = clGray;
    ListView1->Font.Name = "Courier";
    ListView1->Font.Color = clWhite;
    // The widths 400 and 180 add up to 580 and fit the 616-pixel list.
    ListView1->Columns = {{"Daten (Hex)", 400}, {"Daten (ASCII)", 180}};
    ListView1->columnsChanged();

    BitBtn1 = b.add<TBitBtn>("BitBtn1", 8, 290, 32, 28);
    BitBtn2 = b.add<TBitBtn>("BitBtn2", 48, 290, 32, 28);
    BitBtn3 = b.add<TBitBtn>("BitBtn3", 88, 290, 32, 28);
    // The monitor opens paused: the pictures and tooltips tell which button resumes.
    BitBtn1->Glyph = bgClear;
    BitBtn1->Hint = "Liste löschen"_cp;
    BitBtn2->Glyph = bgPause;
    BitBtn2->Hint = "Aufzeichnung anhalten";
    BitBtn3->Glyph = bgPlay;
    BitBtn3->Hint = "Aufzeichnung fortsetzen";
    for (TBitBtn* button : {BitBtn1, BitBtn2, BitBtn3}) button->ShowHint = true;
    FlatPanel1 = b.add<TFlatPanel>("FlatPanel1", 132, 299, 17, 10);
    FlatPanel1->Color = clRed;
    FlatPanel1->BevelOuter = bvNone;
    SpeedButton1 = b.add<TSpeedButton>("SpeedButton1", "abbrechen", 544, 290, 80, 28);

    BitBtn1->OnClick = handler(this, &TForm16::BitBtn1Click);
    BitBtn2->OnClick = handler(this, &TForm16::BitBtn2Click);
    BitBtn3->OnClick = handler(this, &TForm16::BitBtn3Click);
    SpeedButton1->OnClick = handler(this, &TForm16::SpeedButton1Click);
    OnClose = handler(this, &TForm16::FormClose);
}

void TForm16::BitBtn2Click(TObject*) {
    FlatPanel1->Color = clRed;
    setPaused(true);
}

void TForm16::BitBtn3Click(TObject*) {
    FlatPanel1->Color = clGreen;
    setPaused(false);
}

void TForm16::BitBtn1Click(TObject*) {
    // Paused first, so that receive events already queued are handled (and dropped) before the
    // list goes.
    setPaused(true);
    FlatPanel1->Color = clRed;
    // The difference is unsigned, so it stays right across a tick counter wrap: start 0xFFFFFF00
    // and now 0xF4 give 500. Messages keep being pumped until more than MONITOR_CLEAR_WAIT_MS have
    // passed.
    std::uint32_t start = GetTickCount();
    do {
        Application->ProcessMessages();
    } while (GetTickCount() - start <= std::uint32_t(MONITOR_CLEAR_WAIT_MS));
    // The count is read once and row 0 is deleted that many times, which empties the list.
    for (int rows = ListView1->ItemCount(); rows > 0; --rows) ListView1->DeleteItem(0);
    // The counter is reset together with the list, so both describe an empty view.
    setRowCount(0);
    setPaused(false);
    FlatPanel1->Color = clGreen;
}

void TForm16::SpeedButton1Click(TObject*) {
    Close();
}

void TForm16::FormClose(TObject*, TCloseAction&) {
    if (!Form1) return;
    // Stops the serial port and returns the job, block index and EEPROM flag to their starting
    // values, so the next device operation begins fresh.
    Form1->Serial1->Active = false;
    deviceJob = JOB_IDLE;
    Form1->setBlockIndex(0);
    Form1->setEepromCommandSent(false);
}
