#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/HumanoidPose.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRecipe.h"
#include "engine/render/ParticleSimulator.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TrailHistory.h"
#include "engine/render/internal/EffectsPass.h"
#include "engine/render/internal/GlShader.h"
#include "engine/render/internal/GpuResources.h"
#include "engine/render/internal/InstanceBatches.h"
#include "engine/render/internal/ShaderSources.h"
#include "engine/render/internal/ShadowMap.h"

namespace engine {

using namespace render_internal;

namespace {
const std::string kBaseColor = "_BaseColor";
const std::string kBaseMap = "_BaseMap";

// The sky and the light it throws back.
const Vec3 kZenith{0.32f, 0.52f, 0.82f};
const Vec3 kHorizon{0.74f, 0.82f, 0.90f};
const Vec3 kBelowHorizon{0.52f, 0.55f, 0.58f};
const Vec3 kAmbientSky{0.42f, 0.47f, 0.55f};
const Vec3 kAmbientGround{0.30f, 0.28f, 0.25f};
constexpr float kFogStart = 0.45f;  // of the far clip: where things start to fade into the sky
// Below this radius on screen (pixels) round meshes are drawn with their low detail,
// and below these thicknesses (their radius times their smallest scale, a half-width
// in pixels or shadow texels) with the tiny, four-sided one. On screen only where it
// is a fraction of a pixel thick: a figure a pixel or two across would look thinner
// seen along a diagonal. Shadows use at least the low detail.
constexpr float kLowDetailPixels = 24;
constexpr float kTinyDetailPixels = 0.25f;
constexpr float kTinyDetailShadowTexels = 2;

// When the scene has no light.
const Vec3 kDefaultSunEuler{50, -30, 0};

// How the frame itself is drawn: everything.
const ViewRenderOptions kFrameOptions{};

Mat4 ModelMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1);
    return m;
}

Vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

int ShadowModeIndex(ShadowMode m) {
    switch (m) {
        case ShadowMode::None: return 0;
        case ShadowMode::Hard: return 1;
        case ShadowMode::Soft: return 2;
    }
    return 0;
}
}  // namespace

struct Renderer::Impl {
    Impl(World& w, bool g, RendererConfig c)
        : world(w), gles(g), config(c),
          particles(c.seed ? c.seed : w.GetCosmeticRandom().NextU64(), c.maxParticles) {}

    World& world;
    bool gles;
    RendererConfig config;

    MeshCache meshes;
    TextureCache textures;
    // Two when presenting late: a frame's shadow pass must not wait for the previous
    // frame, still being rasterised, to finish reading its map.
    std::array<std::unique_ptr<ShadowMap>, 2> shadowMaps;
    int shadowIndex = 0;
    ShadowMap& Shadows() const { return *shadowMaps[static_cast<std::size_t>(shadowIndex)]; }
    std::unique_ptr<EffectsPass> effects;
    unsigned shadowProgram = 0, skyProgram = 0;
    unsigned skyVao = 0, instanceBuffer = 0, casterBuffer = 0;

    // The mesh shader built for each shadow mode (by ShadowModeIndex).
    struct MeshProgram {
        unsigned id = 0;
        int viewProj, lightViewProj, normalBias, shadowTexel, shadowDistance, lightDir, lightColor, ambientSky,
            ambientGround, fogColor, fogRange, cameraPos, cameraForward, unlit;
    };
    std::array<MeshProgram, 3> meshPrograms{};
    struct {
        int invViewProj, cameraPos, zenith, horizon, below, lightDir, lightColor;
    } sky{};
    int shadowLightViewProj = -1;

    InstanceBatches batches, casters;
    ParticleSimulator particles;
    TrailHistory trails;
    std::vector<TrailHistory::RibbonVertex> ribbons, lines;

    // This frame's live components, gathered once.
    std::vector<MeshRenderer*> renderers;
    std::vector<ParticleSystem*> systems;
    std::vector<TrailRenderer*> trailRenderers;
    std::vector<LaserBeam*> lasers;
    std::vector<LineRenderer*> lineRenderers;
    Light* light = nullptr;
    Camera* mainCamera = nullptr;  // what Camera::Main() would say, without a walk of its own

    // What the view being drawn leaves out: the frame's, or RenderViewTo's for its call.
    const ViewRenderOptions* drawing = &kFrameOptions;
    // How deep shadows reach: a parallel view (a map) wants them all the way down.
    float ShadowReach(const CameraView& view) const {
        return view.Orthographic() ? view.farClip : std::min(config.shadowDistance, view.farClip);
    }
    // Fog start and end, metres from the eye; beyond any distance when the view has none.
    Vec2 FogRange(const CameraView& view) const {
        return drawing->fog ? Vec2(view.farClip * kFogStart, view.farClip) : Vec2(1e8f, 2e8f);
    }

    std::vector<std::pair<int, OverlayPass>> overlays;
    int nextOverlay = 1;

    RenderStats stats;
    CameraView lastView;
    RenderTarget* target = nullptr;
    int viewportWidth = 1280, viewportHeight = 720;
    Handle<Camera> camera;
    bool shadowOverride = false;
    ShadowMode overrideMode = ShadowMode::Soft;
    std::uint64_t simulatedFrame = ~0ull;
    bool warnedNoCamera = false, warnedGlError = false;
    // A software rasteriser (Mesa's llvmpipe) only starts on queued draws at a flush;
    // handing it the frame in parts lets it draw one while the CPU queues the next. A
    // tiling GPU would rather have one pass, so only there.
    bool flushInParts = false;
    std::function<void()> latePresent;
    bool presentPending = false;  // a frame is drawn into the window, not yet presented
    void PresentPending() {
        if (!presentPending) return;
        presentPending = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        latePresent();
    }

    bool Valid() const {
        return std::all_of(meshPrograms.begin(), meshPrograms.end(), [](const MeshProgram& p) { return p.id != 0; }) &&
               shadowProgram && skyProgram && effects && effects->Valid();
    }
    void Setup();
    void Gather();
    void Simulate(const CameraView& view);
    void BuildInstances(const CameraView& view, const Mat4& lightViewProj, const Vec3& lightForward, bool shadows);
    void ShadowPass(const Mat4& lightViewProj);
    void MainPass(const CameraView& view, const Mat4& lightViewProj, const Vec3& lightForward, const Vec3& lightColor,
                  ShadowMode mode);
    void SetupMeshProgram(const MeshProgram& p, const CameraView& view, const Mat4& lightViewProj,
                          const Vec3& toLight, const Vec3& lightColor);
    void DrawBatches(std::span<const Batch> range, ShadowMode mode);
    // Clip matrices and window depths of the three depth ranges (DepthRange), this
    // frame: the two parts of the view each map onto their share of the window's
    // depth, so their depths are those of the whole view and all three mix.
    std::array<Mat4, 3> rangeViewProj{};
    std::array<Vec2, 3> rangeDepths{};
    bool splitAtShadowReach = false;
    void SetRanges(const CameraView& view);
    void SetDepthRange(const Vec2& depths) const;
    void DrawSky(const CameraView& view, const Vec3& toLight, const Vec3& lightColor);
    // Simulation, instances, shadows and the main pass of one view, into the target
    // (or the window), as `drawing` says.
    void DrawScene(const CameraView& view, bool haveCamera);
    // Leaves out the meshes `drawing` hides.
    void HideMeshes();
    void Frame();
};

void Renderer::Impl::Setup() {
    for (int mode = 0; mode < 3; ++mode) {
        const std::string define = "#define SHADOW_MODE " + std::to_string(mode) + "\n";
        MeshProgram& p = meshPrograms[static_cast<std::size_t>(mode)];
        p.id = CompileProgram("meshes", define + shaders::kMeshVertex, define + shaders::kMeshFragment, gles);
        if (!p.id) continue;
        // Uniforms a mode's shader lacks read -1, which GL ignores.
        auto u = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
        p.viewProj = u("uViewProj");
        p.lightViewProj = u("uLightViewProj");
        p.normalBias = u("uNormalBias");
        p.shadowTexel = u("uShadowTexel");
        p.shadowDistance = u("uShadowDistance");
        p.lightDir = u("uLightDir");
        p.lightColor = u("uLightColor");
        p.ambientSky = u("uAmbientSky");
        p.ambientGround = u("uAmbientGround");
        p.fogColor = u("uFogColor");
        p.fogRange = u("uFogRange");
        p.cameraPos = u("uCameraPos");
        p.cameraForward = u("uCameraForward");
        p.unlit = u("uUnlit");
        glUseProgram(p.id);
        glUniform1i(u("uTexture"), 0);
        glUniform1i(u("uShadowMap"), 1);
    }
    shadowProgram = CompileProgram("shadows", shaders::kShadowVertex, shaders::kShadowFragment, gles);
    skyProgram = CompileProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, gles);
    effects = std::make_unique<EffectsPass>(gles);
    shadowMaps[0] = std::make_unique<ShadowMap>(config.shadowMapSize);
    if (skyProgram) {
        auto u = [this](const char* n) { return glGetUniformLocation(skyProgram, n); };
        sky = {u("uInvViewProj"), u("uCameraPos"), u("uZenith"), u("uHorizon"), u("uBelow"), u("uLightDir"),
               u("uLightColor")};
    }
    if (shadowProgram) shadowLightViewProj = glGetUniformLocation(shadowProgram, "uLightViewProj");
    glUseProgram(0);
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    flushInParts = glRenderer && std::string_view(glRenderer).find("llvmpipe") != std::string_view::npos;
    glGenVertexArrays(1, &skyVao);  // the sky's triangle comes from gl_VertexID alone
    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &casterBuffer);
    if (!Valid()) Log::Error("Renderer: shaders failed (see above); frames will be blank");
}

void Renderer::Impl::Gather() {
    renderers.clear();
    systems.clear();
    trailRenderers.clear();
    lasers.clear();
    lineRenderers.clear();
    light = nullptr;
    mainCamera = nullptr;
    // One walk over the live components; the casts are cheaper than one walk a type.
    for (Component* c : world.FindObjectsOfType<Component>()) {
        if (!c->Enabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(c)) renderers.push_back(mr);
        else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) systems.push_back(ps);
        else if (auto* tr = dynamic_cast<TrailRenderer*>(c)) trailRenderers.push_back(tr);
        else if (auto* lb = dynamic_cast<LaserBeam*>(c)) lasers.push_back(lb);
        else if (auto* lr = dynamic_cast<LineRenderer*>(c)) lineRenderers.push_back(lr);
        else if (auto* l = dynamic_cast<Light*>(c); l && !light) light = l;
        else if (auto* cam = dynamic_cast<Camera*>(c); cam && !mainCamera && cam->Object().CompareTag("MainCamera"))
            mainCamera = cam;
        // Figures are posed only when looked at: this is where they are.
        else if (auto* pose = dynamic_cast<HumanoidPose*>(c)) pose->Apply();
    }
}

void Renderer::Impl::Simulate(const CameraView& view) {
    const Clock& clock = world.GetClock();
    // Once a frame, however often the frame is drawn.
    if (simulatedFrame != clock.frameCount) {
        simulatedFrame = clock.frameCount;
        particles.Step(systems, clock.deltaTime);
        trails.Step(trailRenderers, clock.gameTime);
    }
    ribbons.clear();
    trails.BuildRibbons(clock.gameTime, view.position, ribbons);
    for (LaserBeam* beam : lasers) {
        if (!beam->Showing()) continue;
        const Transform& t = beam->GetTransform();
        const Vec3 from = t.Position();
        const Vec3 to = from + t.Forward() * beam->length;
        const TrailHistory::Point points[2] = {{from, clock.gameTime}, {to, clock.gameTime}};
        Color glow = beam->color;
        glow.a *= 0.35f;
        Color core{0.5f + 0.5f * beam->color.r, 0.5f + 0.5f * beam->color.g, 0.5f + 0.5f * beam->color.b,
                   beam->color.a};
        TrailHistory::BuildRibbon(points, clock.gameTime, 1, beam->width * 4, glow, view.position, ribbons);
        TrailHistory::BuildRibbon(points, clock.gameTime, 1, beam->width, core, view.position, ribbons);
    }
    std::vector<TrailHistory::Point> linePoints;
    for (LineRenderer* line : lineRenderers) {
        if (line->PositionCount() < 2) continue;
        // Every point is stamped now: a ribbon fades with age, a line does not.
        linePoints.clear();
        for (const Vec3& p : line->WorldPositions()) linePoints.push_back({p, clock.gameTime});
        TrailHistory::BuildRibbon(linePoints, clock.gameTime, 1, line->width, line->color, view.position, ribbons);
    }
    lines.clear();
    if (DebugDraw::Enabled)
        for (const DebugDraw::Line& l : DebugDraw::Lines()) {
            lines.push_back({l.from, l.color, 0.5f});
            lines.push_back({l.to, l.color, 0.5f});
        }
}

void Renderer::Impl::BuildInstances(const CameraView& view, const Mat4& lightViewProj, const Vec3& lightForward,
                                    bool shadows) {
    batches.Clear();
    casters.Clear();
    const Frustum viewVolume = FrustumFromMatrix(view.ViewProjection());
    const Frustum lightVolume = FrustumFromMatrix(lightViewProj);
    // Metres a shadow texel spans: the light's box maps its side onto 2 in clip space.
    const Vec3 lightRowX(lightViewProj[0][0], lightViewProj[1][0], lightViewProj[2][0]);
    const float shadowTexel =
        2 / std::max(glm::length(lightRowX), 1e-6f) / static_cast<float>(Shadows().Size());
    // Metres a pixel spans one metre in front of the camera, and (a parallel view) at any distance.
    const float pixelAngle = view.Orthographic() ? 0.0f
                                                 : 2 * std::tan(view.fieldOfView * 0.5f * 3.14159265f / 180) /
                                                       static_cast<float>(std::max(view.height, 1));
    const float pixelSpan =
        view.Orthographic() ? 2 * view.orthographicSize / static_cast<float>(std::max(view.height, 1)) : 0.0f;
    const Vec3 forward = view.Forward();
    const float shadowReach = ShadowReach(view);
    // What receives shadows: the view up to where they have faded out. A caster in the
    // sun's box whose shadow cannot reach it (behind the camera, its shadow falling
    // away) is left out of the shadow pass.
    Frustum receivers = viewVolume;
    receivers.planes[5] = Vec4(-forward, glm::dot(forward, view.position) + shadowReach);
    const Vec3 shadowDirection = NormalizedOrZero(lightForward);  // the way shadows fall
    // The sun's box depth: the longest a shadow inside it can be.
    const float shadowLength =
        2 / std::max(glm::length(Vec3(lightViewProj[0][2], lightViewProj[1][2], lightViewProj[2][2])), 1e-6f);
    for (MeshRenderer* mr : renderers) {
        const Transform& t = mr->GetTransform();
        const Vec3 scale = t.LossyScale();
        const float maxScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        if (maxScale < 1e-6f) continue;  // scaled away (a coin before it pops up)
        const float minScale = std::min({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        const int meshId = meshes.Find(mr->mesh);
        const GpuMesh& gm = meshes.Get(meshId);
        const Material& m = *mr->SharedMaterial();
        const Color color = m.GetColor(kBaseColor);
        const int textureId = textures.Find(m.GetTexture(kBaseMap));
        const bool transparent = color.a < 0.999f || textures.Translucent(textureId);
        if (transparent && color.a < 0.002f) continue;
        const Vec3 position = t.Position();
        const float radius = gm.radius * maxScale, thickness = gm.radius * minScale;
        const bool seen = viewVolume.IntersectsSphere(position, radius);
        const bool casts = shadows && mr->castShadows && !transparent &&
                           lightVolume.IntersectsSphere(position, radius) &&
                           receivers.IntersectsSweptSphere(position, radius, shadowDirection, shadowLength);
        if (!seen && !casts) continue;
        const Vec2 tiling = m.GetTextureScale(kBaseMap), offset = m.GetTextureOffset(kBaseMap);
        const InstanceData d{ModelMatrix(position, t.Rotation(), scale), ToVec4(color),
                             Vec4(tiling.x, tiling.y, offset.x, offset.y)};
        // Parallel views sort see-through meshes by depth: the eye is no point there.
        const float distance = view.Orthographic() ? glm::dot(position - view.position, forward)
                                                   : glm::distance(position, view.position);
        if (seen) {
            // Small on screen: fewer triangles, which a software rasteriser sets up one by one.
            const float metresAPixel = std::max(distance * pixelAngle + pixelSpan, 1e-9f);
            const int detail = thickness < kTinyDetailPixels * metresAPixel ? gm.tinyDetail
                               : radius < kLowDetailPixels * metresAPixel  ? gm.lowDetail
                                                                           : meshId;
            // Wholly past the distance where shadows have faded out, or outside the sun's
            // box, it is drawn by the shader without shadow lookups: same picture, and
            // the lookups are most of a pixel's cost.
            const float nearest = glm::dot(position - view.position, forward) - radius;
            const bool shadowed =
                shadows && !gm.unlit && nearest < shadowReach && lightVolume.IntersectsSphere(position, radius);
            if (shadowed && !transparent && splitAtShadowReach && nearest + 2 * radius > shadowReach) {
                // Reaching past it (the fields, long streets): drawn twice, clipped at the
                // reach, the far side without lookups. See-through things stay whole, to
                // blend in order.
                batches.Add({detail, textureId, false, true, DepthRange::UpToShadowReach}, d, distance);
                batches.Add({detail, textureId, false, false, DepthRange::BeyondShadowReach}, d, distance);
            } else {
                batches.Add({detail, textureId, transparent, shadowed}, d, distance);
            }
        }
        if (casts) {
            const int detail = thickness < kTinyDetailShadowTexels * shadowTexel ? gm.tinyDetail : gm.lowDetail;
            casters.Add({detail, 0, false}, d, 0);
        }
    }
    batches.Finish();
    casters.Finish();
}

void Renderer::Impl::ShadowPass(const Mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, Shadows().Framebuffer());
    glViewport(0, 0, Shadows().Size(), Shadows().Size());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (casters.InstanceCount() == 0) return;
    // Closed meshes cast from their far faces only: half the fill (the ground is one
    // big box), and lit faces cannot shadow themselves. Open shells cast from both.
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(shadowLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glBindBuffer(GL_ARRAY_BUFFER, casterBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(casters.InstanceCount() * sizeof(InstanceData)),
                 casters.Instances().data(), GL_STREAM_DRAW);
    for (const Batch& b : casters.Batches()) {
        const GpuMesh& gm = meshes.Get(b.key.mesh);
        if (gm.doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        meshes.BindInstances(b.key.mesh, casterBuffer, b.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        stats.shadowTriangles += static_cast<std::int64_t>(gm.indexCount / 3) * b.count;
        stats.triangles += static_cast<std::int64_t>(gm.indexCount / 3) * b.count;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
}

void Renderer::Impl::SetupMeshProgram(const MeshProgram& p, const CameraView& view, const Mat4& lightViewProj,
                                      const Vec3& toLight, const Vec3& lightColor) {
    const Mat4 viewProj = view.ViewProjection();
    const Vec3 forward = view.Forward();
    const Vec2 fogRange = FogRange(view);
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glUniform1f(p.normalBias, 0.04f);
    glUniform1f(p.shadowTexel, 1.0f / static_cast<float>(Shadows().Size()));
    glUniform1f(p.shadowDistance, ShadowReach(view));
    glUniform3fv(p.lightDir, 1, &toLight.x);
    glUniform3fv(p.lightColor, 1, &lightColor.x);
    glUniform3fv(p.ambientSky, 1, &kAmbientSky.x);
    glUniform3fv(p.ambientGround, 1, &kAmbientGround.x);
    glUniform3fv(p.fogColor, 1, &kHorizon.x);
    glUniform2fv(p.fogRange, 1, &fogRange.x);
    glUniform3fv(p.cameraPos, 1, &view.position.x);
    glUniform3fv(p.cameraForward, 1, &forward.x);
}

void Renderer::Impl::SetRanges(const CameraView& view) {
    const float n = view.nearClip, f = view.farClip, reach = ShadowReach(view);
    // Window depth of a distance along the view, as the whole view's projection puts it.
    auto depth = [n, f](float z) { return 0.5f * ((f + n) / (f - n) - 2 * f * n / ((f - n) * z)) + 0.5f; };
    // A parallel view's shadows reach all the way: it is never split.
    splitAtShadowReach = !view.Orthographic() && reach > 2 * n && reach < 0.99f * f;
    // The two parts overlap a little, so that no pixel falls between their clipped edges.
    const float overlap = 0.005f * reach;
    const Mat4 v = view.View();
    rangeViewProj[0] = view.ViewProjection();
    rangeDepths[0] = {0, 1};
    if (!splitAtShadowReach) return;
    rangeViewProj[1] = PerspectiveMatrix(view.fieldOfView, view.Aspect(), n, reach + overlap) * v;
    rangeDepths[1] = {0, depth(reach + overlap)};
    rangeViewProj[2] = PerspectiveMatrix(view.fieldOfView, view.Aspect(), reach - overlap, f) * v;
    rangeDepths[2] = {depth(reach - overlap), 1};
}

void Renderer::Impl::SetDepthRange(const Vec2& depths) const {
    if (gles) glDepthRangef(depths.x, depths.y);
    else glDepthRange(depths.x, depths.y);
}

void Renderer::Impl::DrawBatches(std::span<const Batch> range, ShadowMode mode) {
    const MeshProgram* current = nullptr;
    int currentRange = -1;
    for (const Batch& b : range) {
        const MeshProgram& p =
            meshPrograms[static_cast<std::size_t>(b.key.shadowed ? ShadowModeIndex(mode) : 0)];
        if (&p != current) glUseProgram(p.id);
        const int depthRange = static_cast<int>(b.key.range);
        if (&p != current || depthRange != currentRange) {
            const auto r = static_cast<std::size_t>(depthRange);
            glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &rangeViewProj[r][0][0]);
            if (depthRange != currentRange) SetDepthRange(rangeDepths[r]);
        }
        current = &p;
        currentRange = depthRange;
        const GpuMesh& gm = meshes.Get(b.key.mesh);
        if (gm.doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, textures.GlName(b.key.texture));
        glUniform1f(p.unlit, gm.unlit ? 1.0f : 0.0f);
        meshes.BindInstances(b.key.mesh, instanceBuffer, b.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(b.count);
        if (&p != &meshPrograms[0]) stats.shadowedInstances += static_cast<int>(b.count);
        stats.triangles += static_cast<std::int64_t>(gm.indexCount / 3) * b.count;
    }
}

void Renderer::Impl::DrawSky(const CameraView& view, const Vec3& toLight, const Vec3& lightColor) {
    const Mat4 invViewProj = glm::inverse(view.ViewProjection());
    glUseProgram(skyProgram);
    glUniformMatrix4fv(sky.invViewProj, 1, GL_FALSE, &invViewProj[0][0]);
    glUniform3fv(sky.cameraPos, 1, &view.position.x);
    glUniform3fv(sky.zenith, 1, &kZenith.x);
    glUniform3fv(sky.horizon, 1, &kHorizon.x);
    glUniform3fv(sky.below, 1, &kBelowHorizon.x);
    glUniform3fv(sky.lightDir, 1, &toLight.x);
    glUniform3fv(sky.lightColor, 1, &lightColor.x);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
}

void Renderer::Impl::MainPass(const CameraView& view, const Mat4& lightViewProj, const Vec3& lightForward,
                              const Vec3& lightColor, ShadowMode mode) {
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->Framebuffer() : 0);
    glViewport(0, 0, view.width, view.height);
    glDepthMask(GL_TRUE);
    const Color& plain = drawing->background;
    if (drawing->sky) glClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1);
    else glClearColor(plain.r, plain.g, plain.b, plain.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Vec3 toLight = -NormalizedOrZero(lightForward);

    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batches.InstanceCount() * sizeof(InstanceData)),
                 batches.Instances().data(), GL_STREAM_DRAW);
    const std::span<const Batch> all = batches.Batches();
    const auto firstClear = std::find_if(all.begin(), all.end(), [](const Batch& b) { return b.key.transparent; });
    const std::size_t opaqueCount = static_cast<std::size_t>(firstClear - all.begin());

    // Opaque meshes, those with shadow lookups first: the first draw that samples the
    // shadow map waits until the GL has finished every draw before it, so anything
    // drawn ahead of it would hold the CPU up while the rasteriser catches up (and
    // they are the near ones, which early depth tests like). They wind so that
    // cross(b - a, c - a) points out, which in a left-handed world seen through a
    // left-handed clip space is clockwise on screen.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Uniforms for the unshadowed shader and the one of this frame's mode.
    SetupMeshProgram(meshPrograms[0], view, lightViewProj, toLight, lightColor);
    if (mode != ShadowMode::None)
        SetupMeshProgram(meshPrograms[static_cast<std::size_t>(ShadowModeIndex(mode))], view, lightViewProj, toLight,
                         lightColor);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, Shadows().Texture());
    glActiveTexture(GL_TEXTURE0);
    const std::span<const Batch> opaque = all.first(opaqueCount);
    const auto firstUnshadowed =
        std::find_if(opaque.begin(), opaque.end(), [](const Batch& b) { return !b.key.shadowed; });
    const std::span<const Batch> nearPart(opaque.begin(), firstUnshadowed), farPart(firstUnshadowed, opaque.end());
    // The far part in two halves of its instances, for the rasteriser to start on the first.
    std::size_t farInstances = 0, half = 0;
    for (const Batch& b : farPart) farInstances += b.count;
    for (std::size_t seen = 0; half < farPart.size() && 2 * seen < farInstances; ++half) seen += farPart[half].count;
    for (const std::span<const Batch> part : {nearPart, farPart.first(half), farPart.subspan(half)}) {
        DrawBatches(part, mode);
        if (flushInParts && !part.empty()) glFlush();
    }
    SetDepthRange(rangeDepths[0]);

    // The sky at the far plane, only where the opaque meshes left the depth clear.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (drawing->sky) DrawSky(view, toLight, lightColor);

    // See-through meshes far to near, then the effects: blended, depth-tested, not written.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawBatches(all.subspan(opaqueCount), mode);
    glDisable(GL_CULL_FACE);
    if (!drawing->effects) return;
    const EffectsFrame ef{view, view.ViewProjection(), kHorizon, FogRange(view)};
    EffectsCounts counts;
    effects->DrawParticles(particles.Sprites(), ef, counts);
    effects->DrawRibbons(ribbons, ef, counts);
    effects->DrawLines(lines, ef, counts);
    stats.drawCalls += counts.drawCalls;
    stats.triangles += counts.triangles;
    stats.particles = particles.Count();
}

void Renderer::Impl::HideMeshes() {
    const std::uint32_t hidden = drawing->hiddenLayers;
    const auto& include = drawing->include;
    if (!hidden && !include) return;
    std::erase_if(renderers, [hidden, &include](const MeshRenderer* mr) {
        for (const Transform* t = &mr->GetTransform(); t && hidden; t = t->Parent())
            if (hidden & (1u << t->Object().Layer())) return true;
        return include && !include(*mr);
    });
}

void Renderer::Impl::DrawScene(const CameraView& view, bool haveCamera) {
    if (drawing->effects) Simulate(view);
    Vec3 lightForward = QuatFromEuler(kDefaultSunEuler) * kForward;
    Vec3 lightColor{1, 0.97f, 0.9f};
    ShadowMode mode = ShadowMode::Soft;
    if (light) {
        lightForward = light->GetTransform().Forward();
        lightColor = Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
        mode = light->shadows;
    }
    if (shadowOverride) mode = overrideMode;
    if (!Shadows().Valid() || !drawing->shadows) mode = ShadowMode::None;
    const bool shadows = mode != ShadowMode::None && haveCamera;
    const Mat4 lightViewProj = FitDirectionalShadow(view, lightForward, ShadowReach(view), Shadows().Size());
    SetRanges(view);
    if (haveCamera) {
        BuildInstances(view, lightViewProj, lightForward, shadows);
    } else {
        batches.Clear();
        batches.Finish();
    }
    if (shadows) ShadowPass(lightViewProj);
    if (!target) PresentPending();
    MainPass(view, lightViewProj, lightForward, lightColor, shadows ? mode : ShadowMode::None);
}

void Renderer::Impl::Frame() {
    const auto started = std::chrono::steady_clock::now();
    stats = {};
    const int width = std::max(target ? target->Width() : viewportWidth, 1);
    const int height = std::max(target ? target->Height() : viewportHeight, 1);
    Camera* cam = camera.Get();
    if (Valid()) Gather();
    if (!cam) cam = Valid() ? mainCamera : Camera::Main();
    CameraView view;
    view.width = width;
    view.height = height;
    if (cam) {
        view = MakeCameraView(*cam, width, height);
        warnedNoCamera = false;
    } else if (!warnedNoCamera) {
        Log::Warning("Renderer: no camera to look through; drawing the sky only");
        warnedNoCamera = true;
    }
    lastView = view;

    if (latePresent && shadowMaps[1]) shadowIndex ^= 1;
    if (Valid()) {
        drawing = &kFrameOptions;
        DrawScene(view, cam != nullptr);
    } else {
        if (!target) PresentPending();
        glBindFramebuffer(GL_FRAMEBUFFER, target ? target->Framebuffer() : 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // After-3D passes over the finished picture; over a copy, since a pass may add or remove passes.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const auto passes = overlays;
    for (const auto& [id, pass] : passes) pass(OverlayContext{lastView, stats});

    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    if (latePresent && !target) {
        glFlush();  // the rasteriser starts now, not when the frame is presented
        presentPending = true;
    }
    if (const GLenum e = glGetError(); e != GL_NO_ERROR && !warnedGlError) {
        Log::Error(Str("Renderer: GL error 0x", std::hex, e, " in a frame (reported once)"));
        warnedGlError = true;
    }
    stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void KeepFreedHeapMemory() {
#if defined(__GLIBC__)
    // Setting either turns off the library's own threshold tuning, so both are set:
    // blocks up to 32 MB come from the heap (not a mapping of their own, unmapped when
    // freed), and the heap's top is given back only past 1 GB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

Renderer::Renderer(World& world, bool gles, RendererConfig config)
    : _impl(std::make_unique<Impl>(world, gles, config)) {
    // Names that are no primitive may be meshes the content's generators made.
    _impl->meshes.SetRecipeSource([&world](const std::string& name, MeshRecipe& out) {
        return FindContentMesh(*world.Content(), name, out);
    });
    _impl->Setup();
}

Renderer::~Renderer() {
    for (const auto& p : _impl->meshPrograms)
        if (p.id) glDeleteProgram(p.id);
    if (_impl->shadowProgram) glDeleteProgram(_impl->shadowProgram);
    if (_impl->skyProgram) glDeleteProgram(_impl->skyProgram);
    glDeleteVertexArrays(1, &_impl->skyVao);
    glDeleteBuffers(1, &_impl->instanceBuffer);
    glDeleteBuffers(1, &_impl->casterBuffer);
}

void Renderer::Render() { _impl->Frame(); }

RenderStats Renderer::RenderViewTo(RenderTarget& target, const CameraView& view, const ViewRenderOptions& options) {
    Impl& m = *_impl;
    const auto started = std::chrono::steady_clock::now();
    // The frame's own state, put back after.
    const RenderStats frameStats = m.stats;
    RenderTarget* const frameTarget = m.target;
    const int frameShadows = m.shadowIndex;
    GLint framebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);

    m.stats = {};
    m.target = &target;
    // Presenting late, the other shadow map: the frame still being rasterised reads this one.
    if (m.latePresent && m.shadowMaps[1]) m.shadowIndex ^= 1;
    CameraView v = view;
    v.width = target.Width();
    v.height = target.Height();
    if (m.Valid() && target.Valid()) {
        m.Gather();
        m.drawing = &options;
        m.HideMeshes();
        m.DrawScene(v, true);
        m.drawing = &kFrameOptions;
    } else if (target.Valid()) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
        glViewport(0, 0, v.width, v.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    RenderStats drawn = m.stats;
    drawn.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    m.stats = frameStats;
    m.target = frameTarget;
    m.shadowIndex = frameShadows;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return drawn;
}

void Renderer::SetViewport(int width, int height) {
    _impl->viewportWidth = std::max(width, 1);
    _impl->viewportHeight = std::max(height, 1);
}

void Renderer::SetTarget(RenderTarget* target) { _impl->target = target; }

void Renderer::SetLatePresent(std::function<void()> present) {
    _impl->PresentPending();
    _impl->latePresent = std::move(present);
    if (_impl->latePresent && !_impl->shadowMaps[1])
        _impl->shadowMaps[1] = std::make_unique<ShadowMap>(_impl->config.shadowMapSize);
}

void Renderer::PresentNow() { _impl->PresentPending(); }

void Renderer::SetCamera(Camera* camera) { _impl->camera = Handle<Camera>(camera); }

void Renderer::OverrideShadows(bool enabled, ShadowMode mode) {
    _impl->shadowOverride = enabled;
    _impl->overrideMode = mode;
}

int Renderer::AddOverlayPass(OverlayPass pass) {
    const int id = _impl->nextOverlay++;
    _impl->overlays.emplace_back(id, std::move(pass));
    return id;
}

void Renderer::RemoveOverlayPass(int id) {
    std::erase_if(_impl->overlays, [id](const auto& p) { return p.first == id; });
}

const RenderStats& Renderer::Stats() const { return _impl->stats; }

void Renderer::WaitForGpu() const { glFinish(); }

const CameraView& Renderer::LastView() const { return _impl->lastView; }

bool Renderer::IsGles() const { return _impl->gles; }

}  // namespace engine
