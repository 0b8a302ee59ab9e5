#pragma once

#include "image/SxPixelRect.h"

class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxTool;

// What one render pass hands to every layer; each layer keeps a copy of the request
// of its last pass.
struct LayerRenderRequest
{
    // The larger picture side / 1024; layers multiply their pixel radii by it.
    float scale = 1.0f;
    // The output of the last layer rendered so far: the next layer's input, and at the
    // end the result.
    SxImageRgbaBytes* inputImage = nullptr;
    SxImageRgbaBytes* spareImage = nullptr;
    // The picture layer's image of this pass.
    SxImageRgbaBytes* baseImage = nullptr;
    // Supplied by the picture layer: a mask of the picture's size.
    SxImageAlphaByte* regionMask = nullptr;
    bool fullResolution = false;
    // The input's pixels may be written over once the layer has read what it needs of
    // them: nothing reads them after this pass (set for one layer's render only).
    bool inputMayBeOverwritten = false;
    bool requestFlag = false;
    bool thumbnailRender = false;
    // In picture pixels, both corners inclusive; the empty marker means "not set".
    SxPixelRect region = SxPixelRect::emptyMarker();
};

// The three flags handed unchanged to every settings save and load of a layer.
struct LayerSettingsOptions
{
    // Layer sets are kept as named nested sets instead of XML text (undo snapshots).
    bool nestedSets = false;
    // The loading layer must not share state with the live layers (preview renders).
    bool isolated = false;
    // Settings are being copied from one layer into another.
    bool copying = false;
};

// The owner of a layer stack: asked for the render scale, told when a render is due.
class LayerManagerCallback
{
public:
    virtual ~LayerManagerCallback() = default;

    // A render of the region (null: the whole picture) is due.
    virtual void layersChanged (bool /*showOverlay*/, const SxPixelRect* /*region*/) {}
    virtual void redrawRequested (bool /*showOverlay*/, const SxPixelRect* /*region*/) {}
    virtual float getRenderScale() { return 1.0f; }
    virtual void selectionChanged() {}
    // How many layers the stack may hold besides the picture; negative: no limit.
    virtual int getMaxLayerCount() const { return 10; }
};

// The owner of a layer as the layer sees it.
class LayerCallback
{
public:
    virtual ~LayerCallback() = default;

    // The preview-size working picture, or null while no picture is loaded.
    virtual SxImageRgbaBytes* getSourceImage() { return nullptr; }
    // The full-size picture.
    virtual SxImageRgbaBytes* getDisplayImage() { return nullptr; }
    virtual void repaintView() {}
    // A finished change of the layer's settings (an undo step).
    virtual void layerSettingsChanged() {}
    // Makes the tool the active one, or none for null; an active tool stays as it is.
    virtual void activateTool (SxTool* /*tool*/) {}

    // Whether taking a layer's controls down also switches its active tool off.
    virtual bool releasesActiveToolWithUI() { return false; }

    // The owner's pan tool, the default tool of layers without tools of their own.
    virtual SxTool* getPanTool() { return nullptr; }
    // Renders the rectangle (picture pixels, inclusive) at once on the calling thread,
    // unless a render thread is running.
    virtual void renderRegionNow (float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, bool /*flag*/) {}

    // Whether the program was started in the given host mode.
    virtual bool isHostMode (int /*kind*/) const { return false; }
};
