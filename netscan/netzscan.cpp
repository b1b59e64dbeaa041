#include "netscan/netzscan.h"

TFNetzscan* FNetzscan = nullptr;

TFNetzscan::TFNetzscan(TComponent* owner) : TForm(owner) {
    Name = "FNetzscan";
    Caption = "Netz-Scan";
}
