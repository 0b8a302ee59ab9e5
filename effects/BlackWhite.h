#pragma once

#include "effects/BlackWhiteParameters.h"
#include "effects/BlackWhiteRenderConstants.h"
#include "effects/BlurWorkspace.h"
#include "effects/Layer.h"
#include "effects/LocalContrast.h"
#include "effects/SpotlightEllipse.h"
#include "effects/SxEllipseTool.h"
#include "image/PictureMemory.h"
#include "image/SxImageAlphaByte.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

struct FactoryPresetTable;
class SxLabelImageListSlider;
class SxNegativeToOneLabelSlider;
class SxRGBSlider;

// The plain black-and-white effect and the base of the two others. It turns the picture
// grey by channel weights, tones it, adds local contrast, darkens it outside the
// spotlights, softens or sharpens it and lays grain over it.
//
// Threads: the settings change on the owner's thread; a render (on the render or the
// preset-thumbnail thread) copies everything it reads under the layer's field lock at its
// start, so it never sees a half-changed list or a texture that is being replaced. Code
// that changes the parameters, the grain name or the layer's own spotlights takes the
// field lock; the shared spotlight list has a lock of its own.
class BlackWhite : public Layer,
                   public SxEllipseToolCallback,
                   public SxToolCallback
{
public:
    BlackWhite();
    ~BlackWhite() override;

    juce::String getClassName() const override { return "BlackWhite"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<BlackWhite>(); }
    void resetParameters() override;
    void resetToolState() override;
    void randomizeParameters() override;
    juce::String getTypeName() const override { return "Black & White"; }
    bool getTabPageFlag() const override { return true; }
    int getTabPageCount() const override { return 0; }
    bool installFactoryPresets() override;
    void saveSettings (SxPropertySet& set, const LayerSettingsOptions& options) override;
    void loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options) override;
    void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults) override;
    void dropCachedImages() override;
    void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void render (const LayerRenderRequest& request) override;

    // The effect's parameters: keys, defaults, ranges, random draws and captions.
    virtual const corvane::EffectParameterTable& getParameterTable() const { return corvane::getBlackWhiteParameterTable(); }

    //==============================================================================
    virtual void deselectAllEllipses();
    // The active spotlight list: the layer's own when it loaded with the isolated flag,
    // otherwise the list all effect layers share. Writers hold getEllipsesLock().
    std::vector<SpotlightEllipse>& getEllipses() override;
    std::mutex& getEllipsesLock() const override;
    // A copy of the active list, taken under its lock.
    std::vector<SpotlightEllipse> copyEllipses() const;
    bool usesOwnEllipses() const;

    // The spotlight tool's notification: refresh, an undo step and a render.
    void ellipsesChanged() override;
    // A tool's change reaches the controls' dispatch like any control's.
    void toolChanged (SxTool* tool) override { controlChanged (tool); }
    // Centred, half the picture's size, a slight random turn, selected.
    SpotlightEllipse makeDefaultEllipse() const;

    //==============================================================================
    BlackWhiteParameters getParameters() const;
    // Replaces every parameter; a changed grain name drops the loaded texture.
    void setParameters (const BlackWhiteParameters& newParameters);
    // The grain texture of the current name, loaded if needed; null without one.
    corvane::Retained<SxImageAlphaByte> getGrainTexture();

    // Renders take their spotlight dither from this seed instead of a fresh one each
    // (reproducible renders); nullopt goes back to fresh seeds.
    void setDitherSeed (std::optional<std::uint32_t> seed);

    // The process-wide list of the layers that do not keep their own.
    static std::vector<SpotlightEllipse>& getSharedEllipses();
    static std::mutex& getSharedEllipsesLock();

    // The parameters the controls write to (they bind to these fields directly).
    BlackWhiteParameters parameters;

    //==============================================================================
    // The effect's controls: the "Adjust" page, built from the parameter table, and the
    // strip with the spotlight tool and its add and delete buttons (message thread).
    void createUI() override;
    void updateUI() override;
    void releaseUI() override;
    juce::Component* createTools() override;
    // The spotlight tool while the strip exists, else null.
    SxTool* getDefaultTool() override;
    // Keeps the grey weights summing to 1, handles the spotlight buttons, and for every
    // finished edit records an undo step and asks for a render.
    void controlChanged (juce::Component* source) override;
    // A grain thumbnail was chosen.
    void imageChosen (GenericImageList* list, int index) override;
    virtual juce::String getTabName (int index) const;

    // One grey weight was moved to `moved`: the other two keep their ratio and share
    // 1 - moved, each share at least 0.01 (two zero weights share alike).
    static void shareRemainingWeight (float moved, float& first, float& second) noexcept;

    // Pictures of at least this many pixels render over their own rows (rendersOverItself);
    // tests move it to compare the two roads.
    static std::atomic<std::size_t> overwritingFromPixels;

protected:
    // What one render reads, copied at its start.
    struct RenderSnapshot
    {
        BlackWhiteParameters parameters;
        std::vector<SpotlightEllipse> spotlights;
        // A texture not decoded yet loads on a thread of its own while the first
        // passes run; the grain pass waits for it.
        std::shared_future<corvane::Retained<SxImageAlphaByte>> grain;
        std::uint32_t ditherSeed = 0;
    };

    RenderSnapshot takeRenderSnapshot();
    std::shared_future<corvane::Retained<SxImageAlphaByte>> startGrainTextureLoad();
    // The pipeline's shared steps, on the output picture.
    // The grey conversion of src, toning and the brightness / contrast curve in one pass
    // into dst (src may be dst).
    void applyGreyToneAndCurve (const RenderSnapshot& snapshot, SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, float weightRed, float weightGreen, float weightBlue);
    void applySpotlights (const RenderSnapshot& snapshot, SxImageRgbaBytes* out);
    void applySoftenOrSharpen (const RenderSnapshot& snapshot, const LayerRenderRequest& request, SxImageRgbaBytes* out);
    void applyGrain (const RenderSnapshot& snapshot, const LayerRenderRequest& request, SxImageRgbaBytes* out);
    // The box unsharp mask of a preview reads its source from the work picture, so the
    // step before it writes there instead of into the output: this answers the work
    // picture when the mask will run with amount, else out (a large picture is masked
    // over itself).
    SxImageRgbaBytes* prepareUnsharpSource (const LayerRenderRequest& request, SxImageRgbaBytes* out, float amount);
    // out := source + (source - box blur (source)) x amount at radius s x 80, over out's own
    // rows when source is out.
    void applyUnsharpMask (const LayerRenderRequest& request, SxImageRgbaBytes* out, const SxImageRgbaBytes* source, float amount);
    // A mask buffer of the given size kept between renders (index 0 or 1); throws
    // std::bad_alloc without memory for it.
    SxImageAlphaByte* getMaskBuffer (int index, int width, int height);
    // A picture larger than a preview renders its blurs over its own rows, keeping aside
    // only the rows a blur still reaches; a preview goes through its kept work and scratch
    // pictures, which is faster. Both give the same bytes.
    static bool rendersOverItself (const SxImageRgbaBytes& picture) noexcept;
    static constexpr std::size_t previewPixels = corvane::previewPicturePixels;
    // Once a render has read all it needs of its input: a large picture's input that the
    // request lets it write over and that is opaque becomes its work picture, and the
    // blurs go through it instead of over the output's own rows (the same bytes, faster).
    void spendInput (const LayerRenderRequest& request, const SxImageRgbaBytes& out);
    // The output takes the input's transparency: opaque, where the input was spent.
    void finishAlpha (SxImageRgbaBytes& out, const SxImageRgbaBytes& in);

    // Once a render is done with its planes (the masks and the local contrast's): those
    // of a picture larger than a preview are given back (a full-size render is a one-off,
    // and its later passes and the encoder need the memory); a preview keeps them for the
    // next render. With rowsToo, the blurs' working rows go the same way.
    void releaseLargePlanes (const SxImageRgbaBytes& picture, bool rowsToo = false) noexcept;

    // Lives for the passes of one render into out: however the render ends (a pass that
    // throws std::bad_alloc too), nothing of it stays behind that the next render could
    // trip over: the spent input and the bytes lent from it are forgotten, and the planes
    // and rows of a picture larger than a preview are given back.
    class RenderScope
    {
    public:
        RenderScope (BlackWhite& layer, const SxImageRgbaBytes& out) noexcept : owner (layer), picture (out) {}
        ~RenderScope();
        RenderScope (const RenderScope&) = delete;
        RenderScope& operator= (const RenderScope&) = delete;

    private:
        BlackWhite& owner;
        const SxImageRgbaBytes& picture;
    };

    corvane::LocalContrastWorkspace& getLocalContrastWorkspace() noexcept { return localContrastWorkspace; }
    // With the input spent, the local contrast keeps its luminance in the input's pixels
    // until lendSpentInput (false), instead of a plane of its own.
    void lendSpentInput (bool lend) noexcept;
    corvane::BlurWorkspace* getBlurWorkspace() noexcept { return &blurWorkspace; }

    // Every parameter to the default of the table (the grain name included).
    void storeDefaultValues();
    void dropGrainTexture();

    // Installs the entries of the table into this effect's preset folder; false when
    // any of them could not be written.
    bool installPresetTable (const FactoryPresetTable& table);

private:
    SxImageRgbaBytes* spentInput = nullptr; // set by spendInput, for the rest of a render
    // The work picture of a render whose blurs do not write over the output's own rows
    // (never null: without memory for it, std::bad_alloc).
    SxImageRgbaBytes* workFor (const LayerRenderRequest& request);
    std::vector<SpotlightEllipse> ownEllipses;
    bool useOwnEllipses = false;
    corvane::Retained<SxImageAlphaByte> grainTexture;
    SpotlightEllipse singleEllipse = SpotlightEllipse::makeLoadTemplate();
    std::optional<std::uint32_t> ditherSeed;

    // Render-only buffers (one render holds the layer at a time); a drop asked for by
    // another thread is carried out at the start of the next render.
    corvane::Retained<SxImageAlphaByte> maskBuffers[2];
    corvane::LocalContrastWorkspace localContrastWorkspace;
    corvane::BlurWorkspace blurWorkspace;

    // A preview's grain texture stretched over it, kept for the texture and the size.
    struct KeptGrain
    {
        corvane::Retained<SxImageAlphaByte> texture, mask;
        bool bilinear = false;
    };
    KeptGrain keptGrain;
    std::atomic<bool> renderBuffersStale { false };

    // The picture whose size spotlights are stored against, or null.
    SxImageRgbaBytes* getSavePictureFrame() const;
    SxImageRgbaBytes* getLoadPictureFrame() const;
    void replaceActiveEllipses (std::vector<SpotlightEllipse> list);

    // The controls, owned by the page and the strip (null while they do not exist); the
    // tool is owned here.
    juce::Component::SafePointer<SxRGBSlider> rgbSlider;
    juce::Component::SafePointer<SxNegativeToOneLabelSlider> brightnessSlider, blurSlider;
    juce::Component::SafePointer<SxLabelImageListSlider> grainListSlider;
    juce::Component::SafePointer<SxEllipseTool> ellipseTool;
    juce::Component::SafePointer<juce::ImageButton> addEllipseButton, removeEllipseButton;

    // Whether the spotlight tool was on when the last effect took its controls down, so
    // that the next effect's tool starts the same way.
    static std::atomic<bool> spotlightToolWasActive;

    void fillAdjustPage (SxMainTabComponent& page);
    void deleteSpotlightTool();

    JUCE_DECLARE_NON_COPYABLE (BlackWhite)
};
