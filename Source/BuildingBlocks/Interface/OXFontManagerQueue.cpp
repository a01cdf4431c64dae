// The frame's text queue. Screen texts are laid out into one vertex and
// index buffer shared by the whole frame with a list of draw commands; a
// text whose inputs stay the same is laid out once into a compiled text of
// its own and replayed from it. 3D texts are drawn farthest first in the
// space of their entities.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "NuMatrix.h"
#include "NuVector.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXRenderObject.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TextPrimitives.h"

namespace {

constexpr int StateZWrite = 14;
constexpr int StateAlphaBlend = 27;

// Carries to the caret callback what its arguments lack. LayoutTextRequest builds it on its own
// stack, so the callback may use the pointer only while that layout is running.
struct CaretRecordData {
    CompiledText* FrameBuffer;
    OXTextureFont* Font;
    int Flags;
    NuRect ClipRect;
    int Clip;
};

// Queues the caret instead of drawing it, so that it keeps its place among the frame's commands.
// The font's caret material and size are copied now because texts share fonts: by the time
// ExecuteCommands runs, ApplySnapshot may have put another text's values into the same font.
void RecordCaretCommand(void* userData, float x, float y, float width, float height, int vertexFormat)
{
    const auto* data = static_cast<const CaretRecordData*>(userData);
    TextCommand command;
    command.Type = TEXTCOMMAND_CARET;
    command.Font = data->Font;
    command.Flags = data->Flags;
    command.ClipRect = data->ClipRect;
    command.Clip = data->Clip;
    command.CaretX = x;
    command.CaretY = y;
    command.CaretWidth = width;
    command.CaretHeight = height;
    command.VertexFormat = vertexFormat;
    command.CaretMaterial = data->Font->CaretMaterial;
    command.CaretSize = data->Font->CaretSize;
    data->FrameBuffer->Commands.push_back(command);
}

// Sets no clip, as ExecuteCommands restores the full view before it draws a background. The
// material comes from the request on each call, so a replayed text follows a changed material
// without a new layout.
TextCommand BackgroundCommand(OXTextureFont* font, const TextRequest* request, const NuRect& rect)
{
    TextCommand background;
    background.Type = TEXTCOMMAND_BACKGROUND;
    background.Font = font;
    background.Material = request->BackgroundMaterial;
    background.Flags = request->Flags;
    background.Rect = rect;
    background.Lit = (font->Properties & FONT_LIGHTING) ? 1 : 0;
    return background;
}

// A null buffer stands for the frame's own buffer, which ExecuteCommands looks up when it draws.
// The clip rectangle is stored in any case but counts only when TEXT_CLIP is set.
TextCommand GlyphCommand(OXTextureFont* font, int flags, const NuRect& clipRect, int first, int count,
                         CompiledText* buffer, int batch)
{
    TextCommand command;
    command.Type = TEXTCOMMAND_GLYPHS;
    command.Font = font;
    command.Flags = flags;
    command.ClipRect = clipRect;
    command.Clip = (flags & TEXT_CLIP) ? 1 : 0;
    command.First = first;
    command.Count = count;
    command.Buffer = buffer;
    command.Batch = batch;
    return command;
}

// The copy includes the terminator and belongs to the caller, who frees it with delete[] as
// QueueText does when a text changes.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

NuRect WithoutMargins(const NuRect& rect, const NuRect& margins)
{
    return NuRect(rect.left + margins.left, rect.top + margins.top, rect.right - margins.right,
                  rect.bottom - margins.bottom);
}

bool SameRect(const NuRect& a, const NuRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Hashes the raw bytes of the value, so T must be a type without padding; rectangles and vectors
// therefore go in field by field. 0.0f and -0.0f hash differently although they compare equal,
// which costs no more than an extra layout.
template <class T>
uint32_t HashValue(uint32_t hash, const T& value)
{
    return Fnv1a(&value, sizeof(value), hash);
}

uint32_t HashRect(uint32_t hash, const NuRect& rect)
{
    hash = HashValue(hash, rect.left);
    hash = HashValue(hash, rect.top);
    hash = HashValue(hash, rect.right);
    return HashValue(hash, rect.bottom);
}

uint32_t HashVector(uint32_t hash, const Nu2DVector& vector) { return HashValue(HashValue(hash, vector.x), vector.y); }

// Null counts as hidden, so a text whose object is gone is skipped. For a 2D entity the whole
// chain of parents is asked as well, and one hidden ancestor is enough.
bool HiddenInHierarchy(OXObject* object)
{
    if (!object || object->IsHierarchicallyHide())
        return true;
    for (OX2dEntity* entity = OX2dEntity::Cast(object); entity; entity = entity->GetParent())
        if (entity->IsHierarchicallyHide())
            return true;
    return false;
}

// Puts the values taken when the text was queued into the shared font. It has to run before the
// text is laid out, replayed or drawn, or the text would use those of whichever text had the font
// last. Nothing is put back afterwards: the font keeps the values of the last text.
void ApplySnapshot(OXTextureFont* font, const TextRequest* request)
{
    font->Scale = request->Scale;
    font->Color = request->Color;
    font->EndColor = request->EndColor;
    font->Margins = request->Margins;
    font->Offset = request->Offset;
    font->ParagraphIndentation = request->ParagraphIndentation;
    font->CaretMaterial = request->CaretMaterial;
    font->CaretSize = request->CaretSize;
    font->ClipRect = request->ClipRect;
}

// Stable: equal keys keep the queue's order.
template <class Key>
void SortByKeyDescending(std::vector<TextRequest*>& queue, Key&& key)
{
    if (queue.size() < 2)
        return;
    // Each key is worked out once before sorting, so the object lookups behind it run once per
    // request and not at every comparison.
    std::vector<std::pair<TextRequest*, decltype(key(queue[0]))>> keyed;
    keyed.reserve(queue.size());
    for (TextRequest* request : queue)
        keyed.emplace_back(request, key(request));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t index = 0; index < keyed.size(); ++index)
        queue[index] = keyed[index].first;
}

} // namespace

// Fingerprint of the inputs that shape the glyphs; DrawTexts2D lays a text out again when it
// changes. The clip rectangle and the background material are left out because ReplayCompiledText
// reads them afresh. A new property that alters glyph positions, sizes or colours has to be added
// here, or replayed texts will keep their old look.
uint32_t ComputeLayoutHash(OXTextureFont* font, TextRequest* request, OXRenderContext* renderContext)
{
    if (!font || !request)
        return 0;
    // Zero means that the text has not been hashed yet. QueueText renews the value whenever it
    // replaces the text, so the string is not read again on each frame.
    if (request->TextHash == 0 && request->Text)
        request->TextHash = Fnv1a(request->Text, std::strlen(request->Text));
    uint32_t hash = request->TextHash;
    hash = HashValue(hash, request->FontIndex);
    hash = HashValue(hash, request->Alignment);
    hash = HashRect(hash, request->Rect);
    hash = HashVector(hash, request->Scale);
    hash = HashValue(hash, request->Color);
    hash = HashValue(hash, request->EndColor);
    hash = HashRect(hash, request->Margins);
    hash = HashVector(hash, request->Offset);
    hash = HashVector(hash, request->ParagraphIndentation);
    hash = HashValue(hash, request->Flags);
    hash = HashVector(hash, font->Space);
    hash = HashValue(hash, font->ItalicOffset);
    hash = HashValue(hash, font->Properties);
    hash = HashValue(hash, font->ShadowColor);
    hash = HashVector(hash, font->ShadowOffset);
    hash = HashVector(hash, font->ShadowSize);
    hash = HashValue(hash, font->Texture);
    hash = HashValue(hash, font->Manager ? font->Manager->RelativeSpacing : 0);
    // UpdateReferenceSize scales screen texts by the size of the render context, so a resized
    // context has to invalidate their layout.
    if ((request->Flags & TEXT_SCREEN) && renderContext) {
        hash = HashValue(hash, static_cast<int32_t>(renderContext->GetWidth()));
        hash = HashValue(hash, static_cast<int32_t>(renderContext->GetHeight()));
    }
    return hash;
}

// Replaces any compiled text the entity already has, which makes earlier pointers to it invalid.
// Frame commands hold such raw pointers, so this must not be called for an entity between
// recording its commands and ExecuteCommands; DrawTexts2D calls it only when there is no compiled
// text yet. Adding other entities does no harm, as each text is a separate heap object.
CompiledText* OXFontManager::CreateCompiledText(OX_ID entityId)
{
    std::unique_ptr<CompiledText>& slot = CompiledTexts[entityId];
    slot = std::make_unique<CompiledText>();
    return slot.get();
}

CompiledText* OXFontManager::GetCompiledText(OX_ID entityId)
{
    const auto found = CompiledTexts.find(entityId);
    return found == CompiledTexts.end() ? nullptr : found->second.get();
}

void OXFontManager::DeleteCompiledText(OX_ID entityId) { CompiledTexts.erase(entityId); }

// Keeps one request per entity, which outlives the call together with its layout hash and compiled
// state; that is what lets later frames replay it. The text is copied, so the caller's string may
// go away afterwards. Once a request exists, a call with TEXT_COMPILED leaves its text, colours,
// rectangle and flags as they were and only queues it again.
void OXFontManager::QueueText(OX_ID entityId, int fontIndex, const char* text, const Nu2DVector& scale,
                              uint32_t color, uint32_t endColor, int alignment, const NuRect* rect,
                              OXMaterial* backgroundMaterial, int flags)
{
    if (!text)
        return;
    std::unique_ptr<TextRequest>& slot = TextRequests[entityId];
    // A missing rectangle becomes a default one, so drawing never has to test for null.
    const auto take = [&](TextRequest& request) {
        request.FontIndex = fontIndex;
        request.Scale = scale;
        request.Color = color;
        request.EndColor = endColor;
        request.Alignment = alignment;
        request.Rect = rect ? *rect : NuRect();
        request.BackgroundMaterial = backgroundMaterial;
        request.Flags = flags;
    };
    if (!slot) {
        slot = std::make_unique<TextRequest>();
        slot->EntityId = entityId;
        slot->Text = CopyText(text);
        slot->TextHash = Fnv1a(slot->Text, std::strlen(slot->Text));
        take(*slot);
    } else if (!(flags & TEXT_COMPILED)) {
        // An unchanged text keeps its copy and its hash, which spares an allocation and a pass
        // over the string on each frame.
        if (!slot->Text || std::strcmp(slot->Text, text) != 0) {
            delete[] slot->Text;
            slot->Text = CopyText(text);
            slot->TextHash = Fnv1a(slot->Text, std::strlen(slot->Text));
        }
        take(*slot);
    }
    TextRequest* request = slot.get();
    // The font is shared and the drawing comes later, so its present settings are stored with the
    // request; ApplySnapshot puts them back. If the index gives no font the old values stay, and
    // DrawTexts2D skips a request whose font is missing.
    if (OXTextureFont* font = GetFont(fontIndex)) {
        request->Margins = font->Margins;
        request->Offset = font->Offset;
        request->ParagraphIndentation = font->ParagraphIndentation;
        request->CaretMaterial = font->CaretMaterial;
        request->CaretSize = font->CaretSize;
        request->ClipRect = font->ClipRect;
    }
    // The queues hold plain pointers to requests owned by TextRequests, so a request must not be
    // erased while it is queued.
    if (flags & TEXT_3D)
        Texts3D.push_back(request);
    else
        Texts2D.push_back(request);
}

// Extends the last command when the new glyphs follow directly in the same batch with the same
// font, flags and clipping: first 0, count 36 and then first 36, count 12 become one draw of 48
// indices. Looking at the last command alone keeps the drawing order. Clip rectangles are compared
// only when clipping is on, as they have no effect otherwise.
void OXFontManager::AppendGlyphCommand(const TextCommand& command)
{
    std::vector<TextCommand>& commands = FrameTextBuffer->Commands;
    if (!commands.empty()) {
        TextCommand& last = commands.back();
        if (last.Type == TEXTCOMMAND_GLYPHS && last.Font == command.Font && last.Flags == command.Flags &&
            last.Buffer == command.Buffer && last.Batch == command.Batch && last.Clip == command.Clip &&
            (command.Clip != 1 || SameRect(last.ClipRect, command.ClipRect)) &&
            last.First + last.Count == command.First) {
            last.Count += command.Count;
            return;
        }
    }
    commands.push_back(command);
}

// Writes the glyphs into the compiled text if one is given, else into the frame's buffer, while
// the commands always go to the frame's buffer. Returns 1 when the text was laid out. The compiled
// text is emptied before any check, so after a return of 0 it holds no glyphs of an older layout.
int OXFontManager::LayoutTextRequest(OXRenderContext* renderContext, OX2dEntity* entity, TextRequest* request,
                                     OXTextureFont* font, CompiledText* frameBuffer, CompiledText* compiled)
{
    CompiledText* target = compiled ? compiled : frameBuffer;
    if (compiled)
        compiled->Clear();
    if (!request || !font || !request->Text || !frameBuffer)
        return 0;
    const int flags = request->Flags;
    const NuRect reduced = WithoutMargins(request->Rect, font->Margins);
    // Must come before AcceptsWidth and LayOut, which both turn glyph fractions into pixels
    // through the reference size.
    font->UpdateReferenceSize(renderContext, flags, 1.0f);
    if (!font->AcceptsWidth(flags, reduced.right - reduced.left))
        return 0;
    // LayOut leaves the lines in the manager, where the loop below reads them, and may resize the
    // entity when a resize flag is set.
    const OXTextureFont::Layout layout =
        font->LayOut(request->Text, request->Alignment, reduced, request->Rect, flags, entity, true);
    // Without TEXT_CLIPRECT a clipped text is cut at its rectangle less the margins. With it, the
    // font's clip rectangle narrows that further, and an empty overlap drops the text together
    // with its background.
    NuRect clipRect = reduced;
    if ((flags & TEXT_CLIPRECT) && !IntersectRectangles(&clipRect, &font->ClipRect))
        return 0;
    const int clip = (flags & TEXT_CLIP) ? 1 : 0;
    if (flags & TEXT_BACKGROUND)
        frameBuffer->Commands.push_back(BackgroundCommand(font, request, layout.TextRect));
    CaretRecordData caretData{frameBuffer, font, flags, clipRect, clip};
    const CaretCallback caret{RecordCaretCommand, &caretData};
    // The additional flag goes to RecordGlyphs only. Commands keep the request's own flags, which
    // ExecuteCommands compares to decide whether render states must be set again.
    const int glyphFlags = flags | (clip ? TEXT_VIEWPORTCLIP : 0);
    const OXTextureFont::Metrics metrics = font->ComputeMetrics();
    // A long line's glyphs may fill more than one batch: one command each.
    const auto record = [&](const TextLine& line, const float* position) {
        // The first batch may already hold glyphs of other lines, so its range starts at the old
        // count; batches opened during the call start at 0. If batch 2 had 600 indices and ends
        // with 660 while batch 3 gets 30, the commands are batch 2 from 600 with 60 and batch 3
        // from 0 with 30.
        const int firstBatch = target->GetBatch();
        const int before = target->GetIndexCount();
        font->RecordGlyphs(renderContext, line.Start, std::abs(line.Count), position, &reduced, glyphFlags, target,
                           &caret);
        for (int batch = firstBatch; batch <= target->GetBatch(); ++batch) {
            const int first = batch == firstBatch ? before : 0;
            const int count = target->GetBatchIndexCount(batch) - first;
            if (count > 0)
                AppendGlyphCommand(GlyphCommand(font, flags, clipRect, first, count, compiled, batch));
        }
    };
    float y = layout.Y0;
    for (int index = 0; index < GetLineCount(); ++index) {
        const TextLine line = Lines[static_cast<size_t>(index)];
        // Called for empty lines too, since it adds paragraph spacing to y. It also stores this
        // line's spacing in the font, so it has to come right before the line is recorded.
        const float x = font->PlaceLine(line, index, request->Alignment, reduced, flags, metrics, y);
        if (line.Count != 0) {
            // The shadow is recorded first so that the text covers it, and a fully transparent
            // shadow is left out. The font's gradient, colour and scale are swapped for the shadow
            // and put back before the text itself. The metrics were computed before the swap, so
            // the shadow's scale does not alter the line height.
            if ((font->Properties & FONT_SHADOW) && (font->ShadowColor >> 24) != 0) {
                const uint32_t properties = font->Properties;
                const uint32_t color = font->Color;
                const Nu2DVector scale = font->Scale;
                font->Properties &= ~static_cast<uint32_t>(FONT_GRADIENT);
                font->Color = font->ShadowColor;
                font->Scale = font->ShadowSize;
                const float shadow[3] = {x + font->ShadowOffset.x, y + font->ShadowOffset.y, 0.0f};
                record(line, shadow);
                font->Properties = properties;
                font->Color = color;
                font->Scale = scale;
            }
            const float position[3] = {x, y, 0.0f};
            record(line, position);
        }
        y += metrics.LineHeight;
    }
    // A replay has no layout at hand and takes its background rectangle from here.
    if (compiled)
        compiled->Rect = layout.TextRect;
    return 1;
}

// Queues the stored glyphs again, one command for each batch that has any. The clip rectangle and
// the background are worked out from the request and the font as they are now, so they can change
// without a new layout.
void OXFontManager::ReplayCompiledText(OXTextureFont* font, TextRequest* request, CompiledText* compiled)
{
    const int flags = request->Flags;
    NuRect clipRect = WithoutMargins(request->Rect, font->Margins);
    if ((flags & TEXT_CLIPRECT) && !IntersectRectangles(&clipRect, &font->ClipRect))
        return;
    if (flags & TEXT_BACKGROUND)
        FrameTextBuffer->Commands.push_back(BackgroundCommand(font, request, compiled->Rect));
    for (int batch = 0; batch < compiled->GetBatchCount(); ++batch) {
        const int count = compiled->GetBatchIndexCount(batch);
        if (count > 0)
            AppendGlyphCommand(GlyphCommand(font, flags, clipRect, 0, count, compiled, batch));
    }
}

// Records the commands of all visible texts and then executes them in one pass. Higher Z orders
// come first, so lower ones are drawn over them. An entity that is gone sorts last and is then
// skipped as hidden.
void OXFontManager::DrawTexts2D(OXRenderContext* renderContext)
{
    SortByKeyDescending(Texts2D, [this](const TextRequest* request) {
        OXRenderObject* entity = m_Context ? OXRenderObject::Cast(m_Context->GetObjectA(request->EntityId)) : nullptr;
        return entity ? entity->GetZOrder() : INT_MIN;
    });
    FrameTextBuffer->Clear();
    FrameTextBuffer->Commands.clear();
    for (TextRequest* request : Texts2D) {
        OXObject* object = m_Context ? m_Context->GetObjectA(request->EntityId) : nullptr;
        if (HiddenInHierarchy(object))
            continue;
        OXTextureFont* font = GetFont(request->FontIndex);
        if (!font)
            continue;
        ApplySnapshot(font, request);
        OX2dEntity* entity = OX2dEntity::Cast(object);
        // A text with a caret is laid out on every frame, because ReplayCompiledText queues no
        // caret command and the caret would vanish from a replay.
        if (request->Flags & TEXT_SHOWCARET) {
            LayoutTextRequest(renderContext, entity, request, font, FrameTextBuffer.get(), nullptr);
            continue;
        }
        CompiledText* cache = GetCompiledText(request->EntityId);
        // Laid out once and then replayed without comparing hashes, so later changes to its inputs
        // do not reach the glyphs. If the layout is refused, IsCompiled stays 0 and the next frame
        // tries again.
        if (request->Flags & TEXT_COMPILED) {
            if (!cache)
                cache = CreateCompiledText(request->EntityId);
            if (request->IsCompiled)
                ReplayCompiledText(font, request, cache);
            else
                request->IsCompiled =
                    LayoutTextRequest(renderContext, entity, request, font, FrameTextBuffer.get(), cache);
            continue;
        }
        const uint32_t hash = ComputeLayoutHash(font, request, renderContext);
        // A text earns its own buffer only by staying the same. A frame with a new hash lays it
        // out into the frame's buffer, the next frame with the same hash lays it out into a
        // compiled text, and the frames after that replay it. A text that changes on every frame
        // thus never fills a compiled text. If the compiled text has been deleted meanwhile, the
        // last branch builds it again.
        if (hash != request->LayoutHash) {
            request->LayoutHash = hash;
            request->IsCompiled = 0;
            LayoutTextRequest(renderContext, entity, request, font, FrameTextBuffer.get(), nullptr);
        } else if (request->IsCompiled && cache) {
            ReplayCompiledText(font, request, cache);
        } else {
            if (!cache)
                cache = CreateCompiledText(request->EntityId);
            request->IsCompiled =
                LayoutTextRequest(renderContext, entity, request, font, FrameTextBuffer.get(), cache) ? 1 : 0;
        }
    }
    // The compiled texts named in the commands must stay alive until this call returns.
    ExecuteCommands(renderContext);
}

// Draws the commands in the order they were recorded. The view rectangle is restored at the end;
// the two states set here are left as they are.
void OXFontManager::ExecuteCommands(OXRenderContext* renderContext)
{
    std::vector<TextCommand>& commands = FrameTextBuffer->Commands;
    if (commands.empty() || !renderContext)
        return;
    NuRect view;
    renderContext->GetViewRect(&view);
    renderContext->SetState(StateAlphaBlend, 1);
    renderContext->SetState(StateZWrite, 0);
    NuRect current = view;
    bool viewChanged = false;
    bool statesValid = false;
    OXTextureFont* lastFont = nullptr;
    int lastFlags = 0;
    // Sets the font's states only when the font or the flags differ from the last ones set.
    // Backgrounds and carets draw with materials of their own, so each of them clears statesValid
    // and forces the next text to set its states again.
    const auto prepareStates = [&](const TextCommand& command) {
        if (statesValid && command.Font == lastFont && command.Flags == lastFlags)
            return;
        command.Font->SetRenderStates(renderContext, command.Flags);
        lastFont = command.Font;
        lastFlags = command.Flags;
        statesValid = true;
    };
    for (const TextCommand& command : commands) {
        // Glyphs and carets are clipped by narrowing the view rectangle. A command wholly outside
        // the view is skipped, and the rectangle is set only when it differs from the current one,
        // so a run of texts with the same clipping costs one change.
        if (command.Clip == 1 && (command.Type == TEXTCOMMAND_GLYPHS || command.Type == TEXTCOMMAND_CARET)) {
            NuRect clipped = view;
            if (!IntersectRectangles(&clipped, &command.ClipRect))
                continue;
            if (!viewChanged || !SameRect(clipped, current)) {
                renderContext->SetViewRect(clipped);
                current = clipped;
                viewChanged = true;
            }
        } else if (viewChanged) {
            renderContext->SetViewRect(view);
            current = view;
            viewChanged = false;
        }
        switch (command.Type) {
        case TEXTCOMMAND_GLYPHS: {
            prepareStates(command);
            CompiledText* buffer = command.Buffer ? command.Buffer : FrameTextBuffer.get();
            buffer->DrawRange(renderContext, command.Batch, command.First, command.Count);
            break;
        }
        case TEXTCOMMAND_BACKGROUND:
            DrawTextBackground(renderContext, command.Material, &command.Rect, command.Lit, command.Is3D);
            statesValid = false;
            break;
        case TEXTCOMMAND_CARET: {
            prepareStates(command);
            // DrawCaret takes its material and size from the font, so the recorded ones are lent
            // to it for the call and the font's own are put back.
            OXMaterial* material = command.Font->CaretMaterial;
            const float size = command.Font->CaretSize;
            command.Font->CaretMaterial = command.CaretMaterial;
            command.Font->CaretSize = command.CaretSize;
            command.Font->DrawCaret(renderContext, command.CaretX, command.CaretY, command.CaretWidth,
                                    command.CaretHeight, command.VertexFormat);
            command.Font->CaretMaterial = material;
            command.Font->CaretSize = size;
            statesValid = false;
            break;
        }
        default:
            break;
        }
    }
    if (viewChanged)
        renderContext->SetViewRect(view);
}

// Draws at once through DrawString and not through the frame's commands, as each text needs its
// own world matrix. Sorting looks at depth in the viewpoint's space and is skipped when there are
// fewer than two texts.
void OXFontManager::DrawTexts3D(OXRenderContext* renderContext)
{
    if (!renderContext || !m_Context)
        return;
    if (OX3dEntity* viewpoint = Texts3D.size() >= 2 ? renderContext->GetViewpoint() : nullptr) {
        SortByKeyDescending(Texts3D, [this, viewpoint](const TextRequest* request) {
            OX3dEntity* entity = OX3dEntity::Cast(m_Context->GetObjectA(request->EntityId));
            // Puts missing entities at the end, where the drawing loop skips them.
            if (!entity)
                return -FLT_MAX;
            NuVector world;
            NuVector local;
            entity->GetPosition(&world, nullptr);
            viewpoint->InverseTransform(&local, &world, nullptr);
            return local.z;
        });
    }
    for (TextRequest* request : Texts3D) {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->GetObjectA(request->EntityId));
        if (!entity || entity->IsAllOutsideFrustum())
            continue;
        bool hidden = false;
        for (OX3dEntity* node = entity; node && !hidden; node = node->GetParent())
            hidden = node->IsHierarchicallyHide() != 0;
        if (hidden)
            continue;
        NuMatrix matrix = entity->GetWorldMatrix();
        NuVector scale;
        entity->GetScale(&scale, 0);
        // A flattened entity has no plane to draw the text in.
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
            continue;
        // Dividing the first three rows takes the entity's size out of the matrix and leaves its
        // position alone. The minus signs turn y and z round, since text coordinates grow
        // downwards. With a scale of 2, 3, 1 the rows are divided by 2, -3 and -1.
        const float divisors[3] = {scale.x, -scale.y, -scale.z};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                matrix[row][column] /= divisors[row];
        renderContext->SetWorldTransformationMatrix(matrix);
        OXTextureFont* font = GetFont(request->FontIndex);
        if (!font)
            continue;
        ApplySnapshot(font, request);
        // DrawString takes the margins off the rectangle it is given. It gets a copy, as otherwise
        // a request queued again would shrink on every frame.
        NuRect rect = request->Rect;
        font->DrawString(renderContext, entity, request->Text, request->Alignment, &rect,
                         request->BackgroundMaterial, request->Flags, 1);
    }
}
