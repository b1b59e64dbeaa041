#include "language/captions.h"

// The index-to-control mappings are not written yet: every index has no effect so far.
void applyForm1Text(unsigned) {}
void applyForm2Text(unsigned) {}
void applyForm4Text(unsigned) {}
void applyForm5Text(unsigned) {}
void applyForm6Text(unsigned) {}
void applyForm7Text(unsigned) {}
void applyForm8Text(unsigned) {}
void applyForm9Text(unsigned) {}
void applyForm10Text(unsigned) {}
void applyForm11Text(unsigned) {}
void applyForm12Text(unsigned) {}
void applyForm14Text(unsigned) {}
void applyForm15Text(unsigned) {}
void applyForm16Text(unsigned) {}
void applyForm17Text(unsigned) {}
void applyNetzscanText(unsigned) {}
