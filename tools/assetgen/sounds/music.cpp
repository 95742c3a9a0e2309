// The title tune: a cheerful 96-second loop in C major at 120 beats a minute, played by a
// flute, a marimba, a plucked string, a round bass and a light drum kit.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

#include "sounds/sounds.h"

namespace assetgen::snd {

namespace {

constexpr double Bpm = 120;
constexpr int SamplesPerBeat = 22050; // exact at 120 bpm: every bar starts on a whole sample
constexpr int BeatsPerBar = 4;
// Everything sounds this many samples after the top of the file, so the loop turns over in
// the lull just before a downbeat rather than on the drum hit itself.
constexpr size_t LeadIn = 1764;

struct Note {
    double beat;   // start, in beats from the top of the loop
    double length; // in beats
    int midi;
    double velocity;
};

double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }
double BeatSeconds(double beats) { return beats * 60.0 / Bpm; }

// "E5:2 G5:1 r:2 | Bb4:4": note name with octave (or r for a rest) and a length in eighths;
// bar lines are only for the reader.
std::vector<Note> Phrase(const std::string& text, double startBeat, double velocity)
{
    std::vector<Note> notes;
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), '|', ' ');
    std::istringstream in(spaced);
    std::string token;
    double beat = startBeat;
    while (in >> token) {
        const size_t colon = token.find(':');
        const double eighths = std::stod(token.substr(colon + 1));
        const std::string name = token.substr(0, colon);
        if (name != "r") {
            static const int steps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
            int pc = steps[std::toupper(name[0]) - 'A'];
            size_t i = 1;
            if (name[i] == '#') { ++pc; ++i; }
            else if (name[i] == 'b') { --pc; ++i; }
            const int octave = std::stoi(name.substr(i));
            notes.push_back({beat, eighths / 2.0, 12 * (octave + 1) + pc, velocity});
        }
        beat += eighths / 2.0;
    }
    return notes;
}

// A chord as its root (pitch class) and its three tones.
struct Chord { int root; std::array<int, 3> tones; };
const Chord C{0, {0, 4, 7}}, Am{9, {9, 0, 4}}, F{5, {5, 9, 0}}, G{7, {7, 11, 2}}, Em{4, {4, 7, 11}};

// The form: each section is a run of bars with a role for every instrument.
enum class Part { Intro, Verse, Bridge, Breakdown, Outro };
struct Section { Part part; std::vector<Chord> chords; std::string melody; };

std::vector<Section> Form()
{
    const std::vector<Chord> verse = {C, Am, F, G, C, Am, F, G};
    const std::string a1 = "G4:1 C5:1 E5:2 G5:2 E5:2 | A5:3 G5:1 E5:2 C5:2 | F5:2 A5:2 C6:2 A5:2 | G5:4 r:2 D5:1 E5:1 |"
                           "G4:1 C5:1 E5:2 G5:2 C6:2 | B5:2 A5:2 E5:2 C5:2 | D5:2 F5:2 A5:2 G5:1 F5:1 | E5:2 D5:2 B4:2 D5:2";
    const std::string a2 = "E5:2 G5:1 E5:1 C6:2 G5:2 | A5:2 C6:2 B5:1 A5:1 E5:2 | F5:1 G5:1 A5:2 C6:3 A5:1 | G5:2 B5:2 D6:4 |"
                           "C6:2 B5:1 A5:1 G5:2 E5:2 | A5:2 G5:1 E5:1 C5:2 E5:2 | D5:2 F5:2 A5:1 G5:1 F5:1 D5:1 | G5:6 r:2";
    const std::string b = "C6:3 A5:1 F5:2 A5:2 | B5:3 G5:1 D5:2 G5:2 | G5:2 E5:2 B4:2 E5:2 | A5:4 C6:2 B5:1 A5:1 |"
                          "A5:2 F5:2 C5:2 F5:2 | G5:2 A5:2 B5:2 D6:2 | C6:4 G5:2 E5:2 | C5:4 r:4";
    const std::string c = "E5:4 C5:4 | F5:4 A5:4 | G5:4 E5:4 | D5:6 r:2 | E5:4 A5:4 | C6:4 A5:4 | G5:2 E5:2 C5:4 | D5:4 G4:2 B4:2";
    const std::string outro = "C6:8 | A5:8 | F5:4 A5:4 | G5:4 D5:2 E5:2";
    return {
        {Part::Intro, {C, Am, F, G}, ""},
        {Part::Verse, verse, a1},
        {Part::Verse, verse, a2},
        {Part::Bridge, {F, G, Em, Am, F, G, C, C}, b},
        {Part::Verse, verse, a1},
        {Part::Breakdown, {Am, F, C, G, Am, F, C, G}, c},
        {Part::Outro, {C, Am, F, G}, outro},
    };
}

// The note two steps down the C major scale (a third below), for a harmony line.
int ThirdBelow(int midi)
{
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    const int octave = midi / 12, pc = midi % 12;
    for (int i = 0; i < 7; ++i)
        if (scale[i] == pc) return octave * 12 + scale[(i + 5) % 7] - (i < 2 ? 12 : 0);
    return midi - 3; // not in the scale: a minor third
}

// Puts pitch class `pc` into [low, low + 12).
int Place(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

// --- instruments: each renders one note, starting at sample 0 --------------------------

Buffer Flute(double freq, double seconds, double velocity, Rng& rng)
{
    const double release = 0.07, length = seconds + release;
    Buffer b = Silence(length);
    Biquad breathBand;
    breathBand.SetBandPass(freq * 2, 2);
    Osc osc;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        // Vibrato creeps in once the note has settled, as a player's does.
        const double vib = 1.0 + 0.004 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2)) * std::sin(TwoPi * 5.2 * t);
        const double p = TwoPi * osc.phase;
        const double tone = std::sin(p) + 0.22 * std::sin(2 * p) + 0.08 * std::sin(3 * p) + 0.03 * std::sin(4 * p);
        const double breath = breathBand.Process(static_cast<float>(rng.Noise())) * (0.25 + 0.5 * std::exp(-t / 0.05));
        const double gate = t < seconds ? Window(t, seconds + 1.0, 0.035, 0.01) : std::cos(0.5 * Pi * (t - seconds) / release);
        b[i] = static_cast<float>((tone * 0.9 + breath * 0.35) * gate * velocity);
        osc.Advance(freq * vib);
    }
    FadeEdges(b, 0.001, 0.005);
    return b;
}

Buffer Marimba(double freq, double velocity, Rng& rng)
{
    // A bar struck by a soft mallet: the fundamental rings, the tuned overtones die fast.
    const double decay = std::clamp(0.55 * std::pow(440.0 / freq, 0.5), 0.18, 0.8);
    const double length = decay * 5;
    Buffer b = Silence(length);
    Osc o1, o2, o3;
    OnePole clickTone(3000);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double v = o1.Sine(freq) * AttackDecay(t, 0.0015, decay) +
                         0.3 * o2.Sine(freq * 3.93) * AttackDecay(t, 0.001, decay * 0.18) +
                         0.08 * o3.Sine(freq * 9.2) * AttackDecay(t, 0.001, decay * 0.06);
        const double click = t < 0.004 ? clickTone.Process(static_cast<float>(rng.Noise())) * (1 - t / 0.004) : 0;
        b[i] = static_cast<float>((v + 0.3 * click) * velocity);
    }
    FadeEdges(b, 0.0005, 0.02);
    return b;
}

Buffer Pluck(double freq, double seconds, double velocity, Rng& rng)
{
    // Karplus-Strong: a burst of soft noise circulating in a delay line, a little duller each pass.
    const double release = 0.06, length = std::min(seconds, 2.5) + release;
    Buffer b = Silence(length);
    const int period = std::max(2, static_cast<int>(std::lround(Rate / freq)));
    std::vector<float> line(static_cast<size_t>(period));
    OnePole soft(2500);
    for (float& s : line) s = soft.Process(static_cast<float>(rng.Noise()));
    size_t at = 0;
    float prev = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const float out = line[at];
        line[at] = 0.498f * (out + prev);
        prev = out;
        at = (at + 1) % line.size();
        const double gate = t < length - release ? 1.0 : std::cos(0.5 * Pi * (t - (length - release)) / release);
        b[i] = static_cast<float>(out * gate * velocity);
    }
    FadeEdges(b, 0.002, 0.005);
    return b;
}

Buffer Bass(double freq, double seconds, double velocity)
{
    const double release = 0.05, length = seconds + release;
    Buffer b = Silence(length);
    Osc osc;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double p = TwoPi * osc.phase;
        const double tone = std::sin(p) + 0.35 * std::sin(2 * p) + 0.12 * std::sin(3 * p);
        const double gate = t < seconds ? 1.0 : std::cos(0.5 * Pi * (t - seconds) / release);
        b[i] = static_cast<float>(std::tanh(1.3 * tone) * AttackDecay(t, 0.006, 0.9) * gate * velocity);
        osc.Advance(freq);
    }
    FadeEdges(b, 0.001, 0.005);
    return b;
}

Buffer Kick(double velocity)
{
    Buffer b = Silence(0.35);
    Osc osc;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        b[i] = static_cast<float>(osc.Sine(48 + 95 * std::exp(-t / 0.03)) * AttackDecay(t, 0.001, 0.12) * velocity);
    }
    FadeEdges(b, 0.0005, 0.02);
    return b;
}

Buffer Snare(double velocity, Rng& rng)
{
    Buffer b = Silence(0.25);
    Biquad band;
    band.SetBandPass(2000, 0.8);
    Osc body;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double noise = band.Process(static_cast<float>(rng.Noise())) * AttackDecay(t, 0.001, 0.07);
        const double tone = body.Sine(200 - 30 * t) * AttackDecay(t, 0.001, 0.035);
        b[i] = static_cast<float>((1.4 * noise + 0.5 * tone) * velocity);
    }
    FadeEdges(b, 0.0005, 0.02);
    return b;
}

Buffer Hat(double velocity, double decay, double centre, Rng& rng)
{
    Buffer b = Silence(decay * 6);
    Biquad hp;
    hp.SetHighPass(centre, 0.8);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        b[i] = static_cast<float>(hp.Process(static_cast<float>(rng.Noise())) * AttackDecay(t, 0.002, decay) * velocity);
    }
    FadeEdges(b, 0.0005, 0.01);
    return b;
}

// --- the arrangement ----------------------------------------------------------------------

// One instrument's mono track over the whole loop; notes that ring past the end come round
// to the start, so the loop's end flows into its head.
struct Track {
    Buffer samples;
    double pan;   // -1 left .. 1 right
    double send;  // share sent to the reverb
    void Add(double beat, const Buffer& note, double gain)
    {
        const size_t n = samples.size();
        const size_t start = (static_cast<size_t>(std::lround(beat * SamplesPerBeat)) + LeadIn) % n;
        for (size_t i = 0; i < note.size(); ++i) samples[(start + i) % n] += static_cast<float>(note[i] * gain);
    }
};

// A small Schroeder reverb (four combs and two all-passes per side) for a sense of space.
class Reverb {
public:
    explicit Reverb(int spread)
    {
        const int combs[] = {1116, 1188, 1277, 1356};
        const int passes[] = {556, 441};
        for (int d : combs) combs_.push_back({std::vector<float>(static_cast<size_t>(d + spread)), 0, 0});
        for (int d : passes) passes_.push_back({std::vector<float>(static_cast<size_t>(d + spread)), 0, 0});
    }
    float Process(float in)
    {
        float out = 0;
        for (auto& c : combs_) {
            const float y = c.line[c.at];
            c.filter = y * 0.75f + c.filter * 0.25f; // damping: highs fade faster
            c.line[c.at] = in + c.filter * 0.8f;
            c.at = (c.at + 1) % c.line.size();
            out += y;
        }
        for (auto& a : passes_) {
            const float y = a.line[a.at];
            a.line[a.at] = out + y * 0.5f;
            a.at = (a.at + 1) % a.line.size();
            out = y - out * 0.5f;
        }
        return out * 0.25f;
    }
private:
    struct Line { std::vector<float> line; size_t at; float filter; };
    std::vector<Line> combs_, passes_;
};

} // namespace

std::vector<float> ComposeTitleTune()
{
    const std::vector<Section> form = Form();
    int bars = 0;
    for (const Section& s : form) bars += static_cast<int>(s.chords.size());
    const size_t loop = static_cast<size_t>(bars) * BeatsPerBar * SamplesPerBeat;

    enum { Lead, Mallet, Strum, Low, KickT, SnareT, HatT, TrackCount };
    std::vector<Track> tracks = {
        {Buffer(loop), -0.1, 0.3}, {Buffer(loop), -0.4, 0.25}, {Buffer(loop), 0.4, 0.2}, {Buffer(loop), 0.0, 0.03},
        {Buffer(loop), 0.0, 0.02}, {Buffer(loop), 0.1, 0.15},  {Buffer(loop), 0.3, 0.05},
    };
    Rng rng(4242);

    size_t lastVerse = 0;
    for (size_t si = 0; si < form.size(); ++si)
        if (form[si].part == Part::Verse) lastVerse = si;

    double barBeat = 0;
    for (size_t si = 0; si < form.size(); ++si) {
        const Section& s = form[si];
        const bool full = s.part == Part::Verse || s.part == Part::Bridge;
        const bool quiet = s.part == Part::Breakdown;

        // Lead: the flute sings, but the marimba takes the bridge.
        for (const Note& n : Phrase(s.melody, barBeat, 1.0)) {
            const double secs = BeatSeconds(n.length) * 0.92;
            if (s.part == Part::Bridge)
                tracks[Lead].Add(n.beat, Marimba(Hz(n.midi), 1.0, rng), 1.0);
            else if (s.part == Part::Breakdown) {
                // Long flute notes with a plucked echo an octave up.
                tracks[Lead].Add(n.beat, Flute(Hz(n.midi), secs, 1.0, rng), 0.45);
                tracks[Strum].Add(n.beat, Pluck(Hz(n.midi + 12), secs, 1.0, rng), 1.6);
            } else
                tracks[Lead].Add(n.beat, Flute(Hz(n.midi), secs, 1.0, rng), 0.5);
            // The last verse gets a marimba a third below the flute.
            if (s.part == Part::Verse && si == lastVerse)
                tracks[Mallet].Add(n.beat, Marimba(Hz(ThirdBelow(n.midi)), 0.7, rng), 0.45);
        }

        for (size_t bi = 0; bi < s.chords.size(); ++bi) {
            const Chord& ch = s.chords[bi];
            const double bar = barBeat + BeatsPerBar * static_cast<double>(bi);
            const bool lastBar = bi + 1 == s.chords.size();
            const bool endOfLoop = lastBar && si + 1 == form.size();

            // Marimba arpeggio in eighths (not under the bridge, where it carries the tune).
            if (s.part != Part::Bridge && !(s.part == Part::Verse && (si == 1 || si == lastVerse))) {
                static const int pattern[] = {0, 2, 1, 2, 3, 2, 1, 2};
                const int low = s.part == Part::Verse ? 60 : 64;
                for (int e = 0; e < 8; ++e) {
                    const int idx = pattern[e];
                    const int midi = idx == 3 ? Place(ch.tones[0], low) + 12 : Place(ch.tones[static_cast<size_t>(idx)], low);
                    const double vel = (e % 2 ? 0.55 : 0.8) * (s.part == Part::Verse ? 0.6 : 1.0);
                    tracks[Mallet].Add(bar + 0.5 * e, Marimba(Hz(midi), vel, rng), 0.33);
                }
            }

            // Strummed chords: a long one on the downbeat, short ones on "two-and" and four.
            const double hits[][2] = {{0.0, 1.4}, {1.5, 0.9}, {3.0, 0.9}};
            for (int h = 0; h < (quiet ? 1 : 3); ++h) {
                const double len = quiet ? 3.8 : hits[h][1];
                for (int k = 0; k < 3; ++k) {
                    const int midi = Place(ch.tones[static_cast<size_t>(k)], 55);
                    tracks[Strum].Add(bar + hits[h][0] + 0.02 * k, Pluck(Hz(midi), BeatSeconds(len), h == 0 ? 0.8 : 0.6, rng),
                                      s.part == Part::Intro || s.part == Part::Outro ? 0.9 : 0.75);
                }
            }

            // Bass: root, fifth and octave in a bouncing figure.
            const int root = Place(ch.root, 36);
            const double line[][3] = {{0.0, 1.4, 0}, {1.5, 0.45, 7}, {2.0, 0.9, 0}, {3.0, 0.45, 12}, {3.5, 0.45, 7}};
            for (int k = 0; k < (quiet ? 1 : 5); ++k) {
                const double len = quiet ? 3.8 : line[k][1];
                tracks[Low].Add(bar + line[k][0], Bass(Hz(root + static_cast<int>(line[k][2])), BeatSeconds(len), 1.0), 0.42);
            }

            // Drums.
            tracks[KickT].Add(bar, Kick(1.0), 0.9);
            if (!quiet) tracks[KickT].Add(bar + 2, Kick(0.9), 0.9);
            if (full) tracks[KickT].Add(bar + 2.5, Kick(0.6), 0.9);
            if (!quiet || bi % 2 == 1) {
                tracks[SnareT].Add(bar + 1, Snare(s.part == Part::Intro ? 0.6 : 1.0, rng), 0.85);
                tracks[SnareT].Add(bar + 3, Snare(s.part == Part::Intro ? 0.6 : 1.0, rng), 0.85);
            }
            for (int e = 0; e < 8; ++e) {
                const bool open = e == 7 && !quiet && !endOfLoop;
                tracks[HatT].Add(bar + 0.5 * e, Hat(e % 2 ? 0.9 : 0.6, open ? 0.09 : 0.025, 7000, rng), 0.28);
                if (full) tracks[HatT].Add(bar + 0.5 * e + 0.25, Hat(0.35, 0.03, 4500, rng), 0.25);
            }
            // A snare run into the next section.
            // (Into the top of the loop it stops a sixteenth early, to leave the seam quiet.)
            if (lastBar && !quiet)
                for (int k = 0; k < (endOfLoop ? 3 : 4); ++k)
                    tracks[SnareT].Add(bar + 3 + 0.25 * k, Snare(0.4 + 0.15 * k, rng), 0.7);
        }
        barBeat += BeatsPerBar * static_cast<double>(s.chords.size());
    }

    // Stereo mix with equal-power panning, plus a reverb fed from each track's send.
    std::vector<float> left(loop, 0.0f), right(loop, 0.0f), send(loop, 0.0f);
    for (const Track& t : tracks) {
        const double angle = (t.pan + 1) * 0.25 * Pi;
        const float gl = static_cast<float>(std::cos(angle)), gr = static_cast<float>(std::sin(angle));
        for (size_t i = 0; i < loop; ++i) {
            left[i] += t.samples[i] * gl;
            right[i] += t.samples[i] * gr;
            send[i] += static_cast<float>(t.samples[i] * t.send);
        }
    }
    // Run the reverb over the loop's last seconds first, so its tail at the head is the one the
    // end leaves behind.
    Reverb revL(0), revR(23);
    const size_t prime = static_cast<size_t>(4 * Rate);
    for (size_t i = loop - prime; i < loop; ++i) { revL.Process(send[i]); revR.Process(send[i]); }
    for (size_t i = 0; i < loop; ++i) {
        left[i] += revL.Process(send[i]);
        right[i] += revR.Process(send[i]);
    }

    // Take out any slow drift (the kick's sweep is lopsided) so the sides can cross zero
    // together; the filter runs over the loop's last second first so the loop stays whole.
    for (std::vector<float>* side : {&left, &right}) {
        std::vector<float>& x = *side;
        const double r = 1.0 - TwoPi * 20.0 / Rate;
        double px = 0, py = 0;
        for (size_t i = loop - Rate; i < loop; ++i) { py = x[i] - px + r * py; px = x[i]; }
        for (size_t i = 0; i < loop; ++i) {
            const double y = x[i] - px + r * py;
            px = x[i];
            py = y;
            x[i] = static_cast<float>(y);
        }
    }

    // Turn the loop to a point near the top where both sides are close to zero.
    size_t best = 0;
    double bestScore = 1e9;
    for (size_t i = 0; i < LeadIn; ++i) {
        const size_t p = (i + loop - 1) % loop;
        const double score = std::fabs(left[i]) + std::fabs(right[i]) + std::fabs(left[p]) + std::fabs(right[p]);
        if (score < bestScore) { bestScore = score; best = i; }
    }
    std::rotate(left.begin(), left.begin() + static_cast<long>(best), left.end());
    std::rotate(right.begin(), right.begin() + static_cast<long>(best), right.end());

    float peak = 0;
    for (size_t i = 0; i < loop; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    const float gain = peak > 0 ? 0.8f / peak : 1.0f;
    std::vector<float> out(loop * 2);
    for (size_t i = 0; i < loop; ++i) {
        out[2 * i] = left[i] * gain;
        out[2 * i + 1] = right[i] * gain;
    }
    return out;
}

} // namespace assetgen::snd
