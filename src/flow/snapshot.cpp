#include "flow/snapshot.h"

#include <memory>

namespace {

// The fly at a place FlyPlace gave (none for -1, and for -2: a fly outside the list is not kept).
TMucha* FlyAt(int32_t index) { return index >= 0 ? Muchy[static_cast<size_t>(index)].get() : nullptr; }

// Saves a list of owned objects as values, keeping the storage of the last save.
template <class T>
void SaveList(const std::vector<std::unique_ptr<T>>& from, std::vector<T>& to)
{
    to.clear();
    for (const auto& p : from)
        to.push_back(*p);
}

// Puts a list back: objects that exist are assigned, the missing ones copied in, the extra
// ones dropped from the end.
template <class T>
void LoadList(const std::vector<T>& from, std::vector<std::unique_ptr<T>>& to)
{
    if (to.size() > from.size())
        to.erase(to.begin() + static_cast<std::ptrdiff_t>(from.size()), to.end());
    for (size_t i = 0; i < to.size(); ++i)
        *to[i] = from[i];
    for (size_t i = to.size(); i < from.size(); ++i)
        to.push_back(std::make_unique<T>(from[i]));
}

} // namespace

size_t TWorldSnapshot::Bytes() const
{
    size_t n = sizeof(TWorldSnapshot) + Frogs.size() * sizeof(TZaba) + FlyRefs.size() * sizeof(int32_t) +
               Flies.size() * sizeof(TMucha) + Pads.size() * sizeof(TLisc) + Particles.size() * sizeof(TParticle) +
               Ripples.size() * sizeof(TRipple) + Sky.Ambience.size() * sizeof(TAmbientSound) +
               Game.Slots.size() * sizeof(TFrogSlot) + Game.Messages.size() * sizeof(TTxtLinia);
    for (const TTxtLinia& line : Game.Messages)
        n += line.Text.size();
    return n;
}

void SaveWorld(TWorldSnapshot& s)
{
    SaveList(Zaby, s.Frogs);
    s.FlyRefs.clear();
    for (const auto& f : Zaby) {
        s.FlyRefs.push_back(FlyPlace(f->Target));
        for (const TTongueSegment& seg : f->Tongue)
            s.FlyRefs.push_back(FlyPlace(seg.Fly));
    }
    SaveList(Muchy, s.Flies);
    SaveList(Liscie, s.Pads);
    SaveList(Particles, s.Particles);
    SaveList(Ripples, s.Ripples);
    s.HasSky = Niebo != nullptr;
    if (Niebo)
        s.Sky = *Niebo;
    s.HasGame = Gra != nullptr;
    if (Gra)
        s.Game = *Gra;
    s.Generator = RandomEngine();
}

void LoadWorld(const TWorldSnapshot& s)
{
    // The generator first: a draw made while the lists are put back would show in the hash.
    RandomEngine() = s.Generator;
    // The flies first: dropping one clears the frogs' references to it, which the frogs'
    // values then replace.
    LoadList(s.Flies, Muchy);
    LoadList(s.Frogs, Zaby);
    size_t r = 0;
    for (const auto& f : Zaby) {
        f->Target = FlyAt(s.FlyRefs[r++]);
        for (TTongueSegment& seg : f->Tongue)
            seg.Fly = FlyAt(s.FlyRefs[r++]);
    }
    LoadList(s.Pads, Liscie);
    LoadList(s.Particles, Particles);
    LoadList(s.Ripples, Ripples);
    if (s.HasSky && Niebo)
        *Niebo = s.Sky;
    if (s.HasGame && Gra)
        *Gra = s.Game;
}
