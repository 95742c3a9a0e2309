/*
 * Turns keyboard, pad or recorded input and simple computer decisions into a frog's jumps, turns
 * and tongue shots. Bound keys and pads are merged into ten action numbers, five per player, and
 * human steering asks only for these. While a recording steers, the held-action query answers from
 * its stored bits, but the press queries keep reading the live devices. A frog's slot, looked up
 * by its Number, decides whether keys or the computer move it; the jump and key steps each check
 * this themselves, so both can be called for either kind of frog.
 */
#include "world/control.h"

#include <cmath>

#include "flow/game.h"
#include "platform/gamepads.h"
#include "platform/keyboard.h"
#include "world/detmath.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"

int32_t KeyBindings[2][10];
TGracz* Gracz = nullptr;

namespace {

constexpr int32_t DefaultPrimary[10] = {200, 208, 203, 205, 157, 17, 31, 30, 32, 29};
constexpr int32_t DefaultAlternate[10] = {72, 80, 75, 77, 0, 0, 0, 0, 0, 0};

constexpr int ActJump = 0, ActLeft = 2, ActRight = 3, ActTongue = 4;
constexpr int PlayerTwoOffset = 5;
constexpr int32_t TurnTicks = 10;
constexpr double ComputerReach = 120;

// A frog without a slot (no game, or a number past the table) steers as an easy computer frog.
const TFrogSlot& SlotOf(const TZaba& frog)
{
    // Static, so the reference handed back outlives the call.
    static const TFrogSlot noSlot{};
    if (!Gra || frog.Number < 0 || frog.Number >= static_cast<int32_t>(Gra->Slots.size()))
        return noSlot;
    return Gra->Slots[frog.Number];
}

int KeySetOffset(const TFrogSlot& slot)
{
    // Any PlayerNumber other than 1 gets the second set, actions 5 to 9.
    return slot.PlayerNumber == 1 ? 0 : PlayerTwoOffset;
}

bool ValidAction(int action)
{
    return action >= 0 && action < 10;
}

// The pad of the action's player, and the pad's button for the action's role.
int PadPlayer(int action) { return action / PlayerTwoOffset; }
// Action 7 gives pad 1 and button 2, so values 0 to 4 of TPadButton must stay in the order of the
// actions.
TPadButton PadButton(int action) { return static_cast<TPadButton>(action % PlayerTwoOffset); }

constexpr int EscapeKey = 1;
constexpr int EnterKey = 28, KeypadEnterKey = 156, SpaceKey = 57, LeftAltKey = 56, RightAltKey = 184;

bool recordedSteering = false;
uint16_t recordedActions = 0;

// The players' own input; everything that steers frogs live belongs here.
bool LiveActionDown(int action)
{
    // No range check here: callers must pass 0 to 9.
    return Inp.KeyDown(KeyBindings[0][action]) || Inp.KeyDown(KeyBindings[1][action]) ||
           Pads.Down(PadPlayer(action), PadButton(action));
}

} // namespace

void SetDefaultKeys()
{
    for (int a = 0; a < 10; ++a) {
        KeyBindings[0][a] = DefaultPrimary[a];
        KeyBindings[1][a] = DefaultAlternate[a];
    }
}

bool ActionDown(int action)
{
    if (!ValidAction(action))
        return false;
    // Actions of binary 1001 mean that 0 and 3 are held. The range check above keeps the shift
    // within the ten bits.
    if (recordedSteering)
        return (recordedActions >> action) & 1;
    return LiveActionDown(action);
}

void SteerFromRecording(bool on, uint16_t actions)
{
    recordedSteering = on;
    recordedActions = actions;
}

bool SteeredFromRecording() { return recordedSteering; }

uint16_t SteeringActions() { return recordedActions; }

uint16_t LiveActionBits()
{
    uint16_t bits = 0;
    for (int a = 0; a < 10; ++a)
        if (LiveActionDown(a))
            bits |= static_cast<uint16_t>(1u << a);
    return bits;
}

bool ActionPressed(int action)
{
    if (!ValidAction(action))
        return false;
    return Inp.KeyPressed(KeyBindings[0][action]) || Inp.KeyPressed(KeyBindings[1][action]) ||
           Pads.Pressed(PadPlayer(action), PadButton(action));
}

bool ChoosePressed()
{
    const bool alt = Inp.KeyDown(LeftAltKey) || Inp.KeyDown(RightAltKey);
    return (!alt && (Inp.KeyPressed(EnterKey) || Inp.KeyPressed(KeypadEnterKey))) || Inp.KeyPressed(SpaceKey);
}

bool EscapePressed()
{
    return Inp.KeyPressed(EscapeKey) || Pads.Pressed(0, TPadButton::Escape) || Pads.Pressed(1, TPadButton::Escape);
}

bool MenuAction(int action)
{
    return ActionPressed(action) || ActionPressed(action + PlayerTwoOffset);
}

void ComputerJump(TZaba& frog)
{
    const TFrogSlot& slot = SlotOf(frog);
    if (slot.Human || !frog.Target || frog.State != Standing)
        return;
    const TMucha& fly = *frog.Target;
    if (fly.X > frog.X)
        frog.Facing = 1;
    else if (fly.X < frog.X)
        frog.Facing = -1;
    const double a = std::abs(fly.X - frog.X);
    const double b = std::abs(fly.Y - frog.Y);
    // Height counts the same above and below the frog. With a = 100, b = 200 gives 80 and the frog
    // hops sideways; b = 300 gives 105 and it jumps up instead.
    if (b / 4 + 30 < a) {
        frog.Jump(-1); // far to the side: hop towards it
        return;
    }
    // Below 1 unit of height the logarithm is negative (minus infinity at 0): a small hop.
    double power = 1.8 * detmath::Log(b);
    // Only level 0 misjudges its jump: a RandomFloat of 0 scales the power by 0.9, and 0.5 leaves
    // it as it is.
    if (slot.AILevel == 0)
        power *= 1 + (RandomFloat() - 0.5) * 0.2;
    frog.Jump(power);
}

void HumanKeys(TZaba& frog)
{
    const TFrogSlot& slot = SlotOf(frog);
    if (!slot.Human)
        return;
    const int offset = KeySetOffset(slot);
    const int jump = ActJump + offset, left = ActLeft + offset, right = ActRight + offset;

    // Counts down in the air too. A turn sets 10, so a held direction key first hops on the tenth
    // tick after it, and a short tap only turns the frog.
    if (frog.TurnCooldown > 0)
        frog.TurnCooldown -= 1;

    if (frog.State == Standing) {
        if (frog.TurnCooldown == 0) {
            auto hopOrTurn = [&](int direction) {
                if (frog.Facing == direction)
                    frog.Jump(-1);
                if (frog.Facing != direction) {
                    frog.Facing = direction;
                    frog.TurnCooldown = TurnTicks;
                    frog.IdleTicks = 0;
                }
            };
            if (ActionDown(left))
                hopOrTurn(-1);
            else if (ActionDown(right))
                hopOrTurn(1);
        }
        // A jump in the same tick as a hop overwrites the hop's speeds.
        if (ActionDown(jump)) {
            frog.Jump(4);
            frog.JumpHeld = true;
        } else {
            // Cleared on the ground, so pressing jump after a sideways hop has begun adds no
            // height.
            frog.JumpHeld = false;
        }
    } else if (frog.State == Airborne) {
        if (ActionDown(jump)) {
            // Holding jump adds 0.5 per tick until VY reaches 9. Letting go once ends the boost
            // for the rest of the flight, even if jump is pressed again.
            if (frog.VY < 9 && frog.JumpHeld)
                frog.VY += 0.5;
            else
                frog.JumpHeld = false;
        } else {
            frog.JumpHeld = false;
        }
    }
}

void ChooseTarget(TZaba& frog)
{
    const TFrogSlot& slot = SlotOf(frog);
    // The chance per tick is 1 in 80 at level 0, 1 in 50 at level 1 and 1 in 20 at level 2; a
    // level of 3 would make the bound negative. Human frogs draw here as well.
    if (!Muchy.empty() && RandomInt(80 - 30 * slot.AILevel) == 0)
        frog.FindNearestFly();
}

void DecideTongue(TZaba& frog)
{
    if (frog.TongueOut || frog.State == Swimming)
        return;
    const TFrogSlot& slot = SlotOf(frog);
    bool shoot;
    if (slot.Human)
        shoot = ActionDown(ActTongue + KeySetOffset(slot));
    else
        shoot = frog.Target && Distance(frog.X, frog.Y, frog.Target->X, frog.Target->Y) < ComputerReach;
    if (shoot)
        frog.ShootTongue(5.0 * frog.Facing, 0.5);
}

void SteerFrog(TZaba& frog)
{
    // Jumping comes before choosing, so a new target is first jumped at on the next tick, while
    // the tongue may already shoot at it in this one, along the Facing set here.
    ComputerJump(frog);
    HumanKeys(frog);
    ChooseTarget(frog);
    DecideTongue(frog);
}
