// Unit monitor: the data monitor window Form16. The receive handlers append what the device
// sends to its list; the window pauses, resumes and clears the list, and closing it ends the
// monitor operation.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TForm16 : public TForm {
public:
    explicit TForm16(TComponent* owner);

    TListView* ListView1;       // one row per 16 bytes: caption = hex, sub-item 0 = text; Tag = row count
    TBitBtn* BitBtn1;           // clear
    TBitBtn* BitBtn2;           // pause; Tag = pause flag, 1 = paused
    TBitBtn* BitBtn3;           // resume
    TFlatPanel* FlatPanel1;     // lamp: clGreen recording, clRed paused
    TSpeedButton* SpeedButton1; // "abbrechen"

    void BitBtn1Click(TObject* sender);
    void BitBtn2Click(TObject* sender);
    void BitBtn3Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

    // State kept in control Tags.
    bool paused() const { return BitBtn2->Tag != 0; }
    void setPaused(bool p) { BitBtn2->Tag = p ? 1 : 0; }
    int rowCount() const { return ListView1->Tag; }
    void setRowCount(int n) { ListView1->Tag = n; }
};

extern TForm16* Form16;

// How long the clear button lets queued receive events run while the monitor is paused.
constexpr int MONITOR_CLEAR_WAIT_MS = 500;
