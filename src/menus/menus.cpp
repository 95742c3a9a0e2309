#include "menus/menus.h"

int32_t MenuLastItem[4] = {5, 0, 3, 3};
TWinieta* Winieta = nullptr;

TWinieta::TWinieta() { ShowTitle(false); }
void TWinieta::ShowTitle(bool startMusic) { Screen = 0; Item = 0; CreditTimer = 0; CreditPair = 0; }
void TWinieta::Step() {}
void TWinieta::Draw() {}
void TWinieta::Pause() { Screen = 3; Item = 0; }
int32_t TWinieta::CreditDuration() const { return 230; }
