#pragma once

// The GUI thread for the sanitizer build without Qt: the thread that called installGuiLoop runs
// posted calls while it pumps.

#include <functional>

namespace tsan {

void installGuiLoop();
// Runs posted calls for about ms milliseconds, or until done() holds.
void pumpFor(int ms);
bool pumpUntil(const std::function<bool()>& done, int ms);
// Posted calls not run yet are dropped, as when an application ends.
void dropPending();

} // namespace tsan
