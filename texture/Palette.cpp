// Palettes for the console writers. Levels whose colours fit are mapped
// exactly, without quantising: a picture made for a 16-colour palette comes
// back with its own colours, and so does level 0 alone when only the levels
// filtered from it bring more. Otherwise libimagequant builds one palette
// from the histogram of every level and remaps each level to it.
#include "texture/Palette.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include <libimagequant.h>

#include "core/Interruption.h"
#include "core/RsString.h"
#include "platform/Cores.h"
#include "platform/Interrupt.h"

namespace {

// libimagequant's speed 1..10. On the benchmark's pictures (bench/
// QuantiseBench, liqSpeed) speed 6 loses 0.01 dB (256 colours) and 0.05 dB
// (16 colours) against the default 4 for 1.4 times its speed; 7 loses 0.1 and
// 0.2 dB for twice the speed, and 8 and above lose 8 to 17 dB. Every setting
// up to 7 stays ahead of pngquant's own palettes.
constexpr int quantiserSpeed = 6;
// No dithering: each pixel takes its nearest entry. Dithering would spread
// the error of a colour the palette lacks over the neighbours, which costs
// per-pixel error (bench/QuantiseBench measures it) and puts noise into every
// level of a texture the console filters and scales anyway.
constexpr float ditheringLevel = 0.0f;

uint32_t colourAt(const uint8_t* pixel)
{
    uint32_t c;
    std::memcpy(&c, pixel, 4);
    return c;
}

void checkLevels(const std::vector<RgbaImage>& levels, unsigned paletteSize)
{
    if (paletteSize < 2 || paletteSize > 256)
        throw RsString("unable to build a palette of %u entries: 2 to 256 are possible", 80, paletteSize);
    if (levels.empty())
        throw RsString("unable to build a palette for no levels");
    for (const RgbaImage& level : levels) {
        if (level.width == 0 || level.height == 0 ||
            level.pixels.size() != uint64_t(level.width) * level.height * 4)
            throw RsString("unable to build a palette for a level of %u x %u pixels holding %u bytes", 96,
                           level.width, level.height, static_cast<unsigned>(level.pixels.size()));
    }
}

// The exact mapping, or false when the levels hold more colours than fit.
bool mapExactly(const std::vector<RgbaImage>& levels, unsigned paletteSize, PalettedLevels& out)
{
    std::unordered_map<uint32_t, uint8_t> slots;
    out.palette.clear();
    out.indices.assign(levels.size(), {});
    for (size_t n = 0; n < levels.size(); ++n) {
        const RgbaImage& level = levels[n];
        const size_t count = size_t(level.width) * level.height;
        std::vector<uint8_t>& indices = out.indices[n];
        indices.resize(count);
        uint32_t last = 0;
        uint8_t lastSlot = 0;
        bool haveLast = false;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t colour = colourAt(level.pixels.data() + 4 * i);
            // Runs of one colour are common in game art: the previous pixel
            // saves a look-up.
            if (!haveLast || colour != last) {
                auto found = slots.find(colour);
                if (found == slots.end()) {
                    if (slots.size() == paletteSize)
                        return false;
                    found = slots.emplace(colour, static_cast<uint8_t>(slots.size())).first;
                    out.palette.insert(out.palette.end(), level.pixels.data() + 4 * i, level.pixels.data() + 4 * i + 4);
                }
                last = colour;
                lastSlot = found->second;
                haveLast = true;
            }
            indices[i] = lastSlot;
        }
    }
    return true;
}

struct AttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct HistogramFree {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

[[noreturn]] void quantiserFailed(const char* step, liq_error error)
{
    if (error == LIQ_ABORTED)
        stopIfInterrupted(); // the progress callback gave up on an interrupt request
    throw RsString("the palette quantiser failed to %s (libimagequant error %d)", 96, step, static_cast<int>(error));
}

// libimagequant calls this as it goes, while choosing the palette and while
// remapping: 0 ends the work (LIQ_ABORTED), so an interrupt request stops a
// large texture's quantising within a fraction of a second.
int keepGoing(float, void*) { return platform::interrupted() ? 0 : 1; }

void quantise(const std::vector<RgbaImage>& levels, unsigned paletteSize, PalettedLevels& out)
{
    stopIfInterrupted();
    platform::keepLibrariesOnThisThread();
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr)
        quantiserFailed("start", LIQ_OUT_OF_MEMORY);
    liq_attr_set_progress_callback(attr.get(), keepGoing, nullptr);
    liq_set_max_colors(attr.get(), static_cast<int>(paletteSize));
    liq_set_speed(attr.get(), quantiserSpeed);

    std::vector<std::unique_ptr<liq_image, ImageFree>> images;
    std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr.get()));
    if (!histogram)
        quantiserFailed("start", LIQ_OUT_OF_MEMORY);
    for (const RgbaImage& level : levels) {
        images.emplace_back(liq_image_create_rgba(attr.get(), level.pixels.data(), static_cast<int>(level.width),
                                                  static_cast<int>(level.height), 0));
        if (!images.back())
            quantiserFailed("take a level", LIQ_VALUE_OUT_OF_RANGE);
        const liq_error added = liq_histogram_add_image(histogram.get(), attr.get(), images.back().get());
        if (added != LIQ_OK)
            quantiserFailed("count a level's colours", added);
    }
    liq_result* raw = nullptr;
    const liq_error quantised = liq_histogram_quantize(histogram.get(), attr.get(), &raw);
    if (quantised != LIQ_OK || !raw)
        quantiserFailed("build a palette", quantised);
    std::unique_ptr<liq_result, ResultFree> result(raw);
    liq_set_dithering_level(result.get(), ditheringLevel);
    liq_result_set_progress_callback(result.get(), keepGoing, nullptr);

    out.indices.assign(levels.size(), {});
    for (size_t n = 0; n < levels.size(); ++n) {
        std::vector<uint8_t>& indices = out.indices[n];
        indices.resize(size_t(levels[n].width) * levels[n].height);
        const liq_error written =
            liq_write_remapped_image(result.get(), images[n].get(), indices.data(), indices.size());
        if (written != LIQ_OK)
            quantiserFailed("map a level to the palette", written);
    }
    // The palette is read after remapping: libimagequant refines it there.
    const liq_palette* palette = liq_get_palette(result.get());
    out.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out.palette.insert(out.palette.end(), {c.r, c.g, c.b, c.a});
    }
}

// Each pixel of `level` as the index of its nearest palette entry (the
// least squared difference over red, green, blue and alpha).
std::vector<uint8_t> mapToNearest(const RgbaImage& level, const std::vector<uint8_t>& palette)
{
    const size_t entries = palette.size() / 4;
    const size_t count = size_t(level.width) * level.height;
    std::vector<uint8_t> indices(count);
    // Filtered levels repeat their colours; each is searched for once.
    std::unordered_map<uint32_t, uint8_t> found;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = level.pixels.data() + 4 * i;
        const uint32_t colour = colourAt(p);
        auto known = found.find(colour);
        if (known == found.end()) {
            unsigned best = 0, bestDistance = ~0u;
            for (size_t e = 0; e < entries && bestDistance != 0; ++e) {
                const uint8_t* q = &palette[4 * e];
                unsigned distance = 0;
                for (unsigned k = 0; k < 4; ++k) {
                    const int d = int(p[k]) - int(q[k]);
                    distance += unsigned(d * d);
                }
                if (distance < bestDistance)
                    best = static_cast<unsigned>(e), bestDistance = distance;
            }
            known = found.emplace(colour, static_cast<uint8_t>(best)).first;
        }
        indices[i] = known->second;
    }
    return indices;
}

// Level 0 is the picture as drawn, the smaller levels are mostly filtered
// from it, and filtering blends new colours in. When only level 0 fits, it
// keeps its own colours exactly and the palette's free entries go to the
// colours of the other levels, quantised; those levels take their nearest
// entries of the whole palette. False when level 0 alone does not fit.
bool mapFirstLevelExactly(const std::vector<RgbaImage>& levels, unsigned paletteSize, PalettedLevels& out)
{
    if (levels.size() < 2 || !mapExactly({levels[0]}, paletteSize, out))
        return false;
    const unsigned used = static_cast<unsigned>(out.palette.size() / 4);
    if (paletteSize - used >= 2) {
        PalettedLevels rest;
        const std::vector<RgbaImage> smaller(levels.begin() + 1, levels.end());
        if (!mapExactly(smaller, paletteSize - used, rest))
            quantise(smaller, paletteSize - used, rest);
        out.palette.insert(out.palette.end(), rest.palette.begin(), rest.palette.end());
    }
    out.indices.resize(levels.size());
    for (size_t n = 1; n < levels.size(); ++n)
        out.indices[n] = mapToNearest(levels[n], out.palette);
    return true;
}

} // namespace

PalettedLevels quantiseLevels(const std::vector<RgbaImage>& levels, unsigned paletteSize)
{
    checkLevels(levels, paletteSize);
    PalettedLevels out;
    if (!mapExactly(levels, paletteSize, out) && !mapFirstLevelExactly(levels, paletteSize, out))
        quantise(levels, paletteSize, out);
    return out;
}
