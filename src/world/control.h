// The key table, the action queries and the steering of frogs by players and the computer.
#pragma once

#include <cstdint>

class TZaba;

// Scan codes by [column][action]: column 0 primary, 1 alternate; 0 = unbound.
// Actions 0..4 are player 1's up/jump, down, left, right, tongue; 5..9 player 2's.
extern int32_t KeyBindings[2][10];

void SetDefaultKeys();
// The action's primary or alternate key, or the matching button of its player's pad, is down
// at this tick's read.
bool ActionDown(int action);
// A replay steers the frogs: while on, ActionDown answers from `actions` (bit a for action a)
// instead of the keys.
void SteerFromRecording(bool on, uint16_t actions = 0);
bool SteeredFromRecording();
uint16_t SteeringActions();
// The ten actions' ActionDown as bits, read from what steers live (never from a recording):
// what a recording keeps per tick.
uint16_t LiveActionBits();
// The action's primary or alternate key went down at this tick's read.
bool ActionPressed(int action);
// ActionPressed(a) or ActionPressed(a + 5), for a = 0..4.
bool MenuAction(int action);
// Enter, keypad Enter or Space went down at this tick's read: every menu takes it as choosing
// the selected line, beside MenuAction(4). Enter pressed with Alt held is the full-screen
// switch, not a choice.
bool ChoosePressed();
// Escape, or Start of either pad, went down at this tick's read. Escape cannot be rebound.
bool EscapePressed();

// The steering steps that open a frog's update, in the order the frog runs them.
void ComputerJump(TZaba& frog);
void HumanKeys(TZaba& frog);
void ChooseTarget(TZaba& frog);
void DecideTongue(TZaba& frog);
// All four in order.
void SteerFrog(TZaba& frog);

class TGracz {};
extern TGracz* Gracz;
