// Light heads: the component on one traffic-light model. Each lamp glows through the "_EMISSION"
// keyword and the "_EmissionMap" glow texture of its renderer's second material (index 1), taken as
// the renderer's own instance so that one head never lights another that shares the model's
// material. Green and arrow changes are announced through bool events; the glow-only operations
// used for flashing announce nothing. A renderer with fewer than two materials is reported once
// and that lamp stays dark.
#pragma once

#include "core/component.h"
#include "core/event.h"
#include "core/handle.h"
#include "engine/render/images.h"

namespace cw {

class Material;
class MeshRenderer;

// Base of the car and pedestrian heads: the red and green lamps.
class TLGraphicsControl : public Component {
public:
    Handle<Material> greenMat;
    Handle<Material> redMat;
    TextureRef greenG;
    TextureRef redG;
    Handle<MeshRenderer> mshG;
    Handle<MeshRenderer> mshR;

    virtual void ChangeGreen(bool on);
    // May be called before this head's creation step (the controllers do so from theirs).
    void ChangeRed(bool on);
    void ChangeGreenEmission(bool on);

protected:
    // Fetches the lamps' material instances.
    void on_create() override;

    // The lamp material at index 1 of `renderer`'s own instances; empty (and one log line) when the
    // renderer is missing or has fewer than two materials.
    Handle<Material> lamp_material(const Handle<MeshRenderer>& renderer, const char* field);
    static void switch_lamp(const Handle<Material>& lamp, const TextureRef& glow, bool on);
    static void switch_glow(const Handle<Material>& lamp, bool on);

private:
    bool red_fetched_ = false;
};

// A car head: red, yellow, green and the turn arrow.
class ViewCarSemaphore : public TLGraphicsControl {
public:
    Handle<Material> yellowMat;
    Handle<Material> arrowMat;
    TextureRef yellowG;
    TextureRef arrowG;
    Handle<MeshRenderer> mshY;
    Handle<MeshRenderer> mshA;
    Event<bool> OnCarGreenChanged;
    Event<bool> OnArrowChanged;

    void ChangeGreen(bool on) override;
    void ChangeYellow(bool on);
    void ChangeArrow(bool on);
    void ChangeArrowEmission(bool on);

protected:
    void on_create() override;
};

// A pedestrian head: red and green.
class ViewPeopleSemaphore : public TLGraphicsControl {
public:
    Event<bool> OnPeopleGreenChanged;

    void ChangeGreen(bool on) override;
};

} // namespace cw
