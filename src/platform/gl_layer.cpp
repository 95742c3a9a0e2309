// The fixed-function subset over OpenGL ES 2.0 (see gl_layer.h). The real ES calls are written
// ::glName: inside namespace qbgl the plain names are the layer's own.
//
// The results follow a desktop GL driver's fixed-function path step for step where its rounding
// shows in the pixels: matrices are kept in single precision and multiplied in the same order,
// a quad is split into the triangles (0 1 3) and (1 2 3), the modelview-projection product is
// formed on the CPU, and a vertex is transformed column by column.
#include <GLES2/gl2.h>

#include "platform/gl_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

namespace qbgl {
namespace {

// Column-major, as GL keeps them: element (row, col) at [col * 4 + row].
using TMatrix = std::array<GLfloat, 16>;

// Symmetric, so it reads the same by rows or by columns. It seeds the three matrix stacks and is
// the starting point for glOrtho and glRotated, which overwrite just the elements they need.
constexpr TMatrix Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// product = a * b, each element summed over k in order.
TMatrix Multiply(const TMatrix& a, const TMatrix& b)
{
    // The result is built apart from both inputs, so MultCurrent can pass the current matrix as a
    // and then assign the product over it.
    TMatrix p{};
    for (int i = 0; i < 4; ++i) {
        // Row i of a is read once and then combined with the four columns of b. Changing the order
        // of the sum can change the last bit of a single-precision result, and with it which
        // pixels an edge covers.
        const GLfloat ai0 = a[i], ai1 = a[4 + i], ai2 = a[8 + i], ai3 = a[12 + i];
        for (int j = 0; j < 4; ++j)
            p[j * 4 + i] = ai0 * b[j * 4] + ai1 * b[j * 4 + 1] + ai2 * b[j * 4 + 2] + ai3 * b[j * 4 + 3];
    }
    return p;
}

// Draw uploads these structs byte for byte and finds the fields with offsetof, ten floats to a
// vertex. MakeVertex fills them by position in braces, so a reordered field must be reordered
// there as well.
struct TVertex {
    GLfloat X, Y, Z, W;
    GLfloat U, V;
    GLfloat R, G, B, A;
};

// One gl*Pointer setting. The client's memory is not copied when the pointer is set: ArrayValue
// reads it during glDrawArrays, so it must still be valid then. A Stride of 0 means the elements
// are tightly packed.
struct TClientArray {
    bool Enabled = false;
    GLint Size = 4;
    GLenum Type = GL_FLOAT;
    GLsizei Stride = 0;
    const GLvoid* Pointer = nullptr;
};

// The texture environment of unit 0, as the game sets it.
struct TTexEnv {
    // Raw GL values are stored as they come in, in whatever order the game sets them. EnvKind
    // makes sense of the whole set when something is drawn.
    GLenum Mode = GL_MODULATE;
    GLenum CombineRgb = GL_MODULATE, CombineAlpha = GL_MODULATE;
    GLenum Source0Rgb = GL_TEXTURE, Source0Alpha = GL_TEXTURE;
    GLenum Operand0Rgb = GL_SRC_COLOR, Operand0Alpha = GL_SRC_ALPHA;
};

// What a fragment is made of: the programs are made per kind, on first use.
enum class TEnvKind { Modulate, Replace, ReplaceRgbTexture, AlphaToRgb };

// Picks one shader variant in the program cache. Whatever changes the #define lines built by
// ProgramFor must be a field here and take part in operator<, or two different variants would
// share one program.
struct TProgramKey {
    bool Textured = false;
    TEnvKind Env = TEnvKind::Modulate;
    bool Lit = false;
    bool ColorMaterial = true;
    bool operator<(const TProgramKey& o) const
    {
        // Compares field by field, in the same order on both sides, which gives the strict
        // ordering std::map needs.
        return std::tie(Textured, Env, Lit, ColorMaterial) < std::tie(o.Textured, o.Env, o.Lit, o.ColorMaterial);
    }
};

// A linked program with its uniform locations. A location of -1 means the variant has no such
// uniform, and GL silently ignores a glUniform call on -1.
struct TProgram {
    GLuint Id = 0;
    GLint Mvp = -1, Tex = -1, SceneAmbient = -1, LightAmbient = -1, LightDiffuse = -1, LightDir = -1, Normal = -1,
          MatAmbient = -1, MatDiffuse = -1;
};

// Everything the layer remembers between calls. The initial values are those GL gives a fresh
// context, so assigning a new TState is a full reset.
struct TState {
    // Matrices: modelview, projection, texture.
    std::vector<TMatrix> Stacks[3] = {{Identity}, {Identity}, {Identity}};
    // Index into Stacks: 0 modelview, 1 projection, 2 texture. glMatrixMode sets it, and it can
    // hold no other value.
    int Mode = 0;

    // The current colour and texture coordinates are copied into each vertex as it is made, so a
    // later change leaves earlier vertices alone.
    GLfloat Color[4] = {1, 1, 1, 1};
    GLfloat TexCoord[2] = {0, 0};

    // Switches that ES 2.0 does not know. Normalize needs no test when drawing, because EyeNormal
    // returns unit length in any case.
    bool Texture2D = false, Lighting = false, Light0 = false, ColorMaterial = false, Normalize = false, Fog = false;
    // Copies of switches the driver holds too, kept so that glIsEnabled can answer without asking
    // it.
    bool Blend = false, DepthTest = false, ScissorTest = false;

    GLfloat SceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    GLfloat LightAmbient[4] = {0, 0, 0, 1};
    GLfloat LightDiffuse[4] = {1, 1, 1, 1};
    GLfloat LightSpecular[4] = {1, 1, 1, 1};
    GLfloat LightDir[3] = {0, 0, 1}; // towards the light, eye space, unit length
    GLenum ShadeModel = GL_SMOOTH;

    TTexEnv Env;
    TClientArray VertexArray, TexCoordArray, ColorArray;
    // The alignments the game asked for. Functions that change the driver's value for a transfer
    // of their own put it back from here.
    GLint PackAlignment = 4, UnpackAlignment = 4;

    // Between glBegin and glEnd.
    bool Inside = false;
    GLenum Primitive = GL_QUADS;
    // Vertices gathered since glBegin. It is cleared rather than freed, so its memory serves the
    // next batch.
    std::vector<TVertex> Immediate;

    // Follows glBindTexture. The upload, copy and environment code uses it as the key into
    // TextureFormats.
    GLuint BoundTexture = 0;
    std::map<GLuint, GLenum> TextureFormats; // base format of each texture's level 0

    // Made in the context on first use.
    GLuint Buffer = 0;
    // ProgramFor hands out references into this map. They stay good when more programs are added,
    // since std::map does not move its elements.
    std::map<TProgramKey, TProgram> Programs;
    // Scratch space for Draw when it splits quads, strips and polygons, reused from one call to
    // the next.
    std::vector<TVertex> Triangles;
    // Owns the characters that glGetString returns, so it has to outlive that call.
    std::string Version;
};

// The one state, shared by all functions of the layer. It describes a single GL context at a time.
TState state;

// The top of the selected stack. A stack starts with one matrix and glPopMatrix leaves the last
// one in place, so back() is valid. The reference must not be held across glPushMatrix, which may
// move the storage.
TMatrix& Current() { return state.Stacks[state.Mode].back(); }

// The current matrix times m (m applied first).
void MultCurrent(const TMatrix& m) { Current() = Multiply(Current(), m); }

// --- Shaders ------------------------------------------------------------------------------

const char* const VertexSource = R"(
attribute vec4 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_mvp[4];
#ifdef LIT
uniform vec4 u_sceneAmbient;
uniform vec4 u_lightAmbient;
uniform vec4 u_lightDiffuse;
uniform vec3 u_lightDir;
uniform vec3 u_normal;
#ifndef COLOR_MATERIAL
uniform vec4 u_matAmbient;
uniform vec4 u_matDiffuse;
#endif
#endif
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    vec4 p = u_mvp[0] * a_pos.x;
    p = u_mvp[1] * a_pos.y + p;
    p = u_mvp[2] * a_pos.z + p;
    gl_Position = u_mvp[3] * a_pos.w + p;
#ifdef LIT
#ifdef COLOR_MATERIAL
    vec4 ambient = a_color;
    vec4 diffuse = a_color;
#else
    vec4 ambient = u_matAmbient;
    vec4 diffuse = u_matDiffuse;
#endif
    vec3 c = u_sceneAmbient.rgb * ambient.rgb;
    c = u_lightAmbient.rgb * ambient.rgb + c;
    float d = max(dot(u_normal, u_lightDir), 0.0);
    c = (u_lightDiffuse.rgb * diffuse.rgb) * d + c;
    v_color = clamp(vec4(c, diffuse.a), 0.0, 1.0);
#else
    v_color = clamp(a_color, 0.0, 1.0);
#endif
    v_uv = a_uv;
}
)";

// ENV carries the numeric value of TEnvKind, so the branches 0 to 3 must stay in the order of that
// enum. Without TEXTURED the last branch applies whatever ENV is, and the interpolated colour is
// the result.
const char* const FragmentSource = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_uv;
#ifdef TEXTURED
uniform sampler2D u_tex;
#endif
void main()
{
#if defined(TEXTURED) && ENV == 0
    gl_FragColor = texture2D(u_tex, v_uv) * v_color;
#elif defined(TEXTURED) && ENV == 1
    gl_FragColor = texture2D(u_tex, v_uv);
#elif defined(TEXTURED) && ENV == 2
    gl_FragColor = vec4(texture2D(u_tex, v_uv).rgb, v_color.a);
#elif defined(TEXTURED) && ENV == 3
    gl_FragColor = texture2D(u_tex, v_uv).aaaa;
#else
    gl_FragColor = v_color;
#endif
}
)";

// Compiles one shader from two strings that GL joins in order. The #define lines come first so the
// #ifdef tests in the source see them. After a failure the log is printed and the shader is still
// returned; linking then fails as well and reports itself.
GLuint Compile(GLenum kind, const std::string& defines, const char* source)
{
    const GLuint shader = ::glCreateShader(kind);
    // GL reads both strings as null-terminated, because no lengths are passed. The defines have to
    // live until glShaderSource has copied them.
    const char* parts[2] = {defines.c_str(), source};
    ::glShaderSource(shader, 2, parts, nullptr);
    ::glCompileShader(shader);
    GLint ok = 0;
    ::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        ::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "qbgame: a shader did not compile: %s\n", log);
    }
    return shader;
}

// The same slots are bound in each program, so Draw can set up its vertex pointers without looking
// up locations per program.
enum Attribute : GLuint { PosAttr = 0, UvAttr = 1, ColorAttr = 2 };

// Finds the program for a key or builds it, which needs a current context. A state combination
// therefore costs a compile and a link the first time it is drawn, and a map lookup after that.
TProgram& ProgramFor(const TProgramKey& key)
{
    auto found = state.Programs.find(key);
    if (found != state.Programs.end())
        return found->second;
    std::string defines;
    if (key.Textured)
        defines += "#define TEXTURED\n";
    if (key.Lit)
        defines += "#define LIT\n";
    if (key.ColorMaterial)
        defines += "#define COLOR_MATERIAL\n";
    // A textured, lit key with Env Replace and no colour material gives TEXTURED, LIT and ENV 1.
    defines += "#define ENV " + std::to_string(static_cast<int>(key.Env)) + "\n";
    TProgram p;
    // The attribute slots must be bound before glLinkProgram, as a binding takes effect at the
    // next link.
    p.Id = ::glCreateProgram();
    // Both shaders are deleted right after linking. GL only marks them while they are attached, so
    // they go when the program goes.
    const GLuint vs = Compile(GL_VERTEX_SHADER, defines, VertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, defines, FragmentSource);
    ::glAttachShader(p.Id, vs);
    ::glAttachShader(p.Id, fs);
    ::glBindAttribLocation(p.Id, PosAttr, "a_pos");
    ::glBindAttribLocation(p.Id, UvAttr, "a_uv");
    ::glBindAttribLocation(p.Id, ColorAttr, "a_color");
    ::glLinkProgram(p.Id);
    GLint ok = 0;
    ::glGetProgramiv(p.Id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        ::glGetProgramInfoLog(p.Id, sizeof log, nullptr, log);
        std::fprintf(stderr, "qbgame: a shader program did not link: %s\n", log);
    }
    ::glDeleteShader(vs);
    ::glDeleteShader(fs);
    // Uniform locations exist only after linking. Those the variant does not declare, or does not
    // use, come back as -1.
    p.Mvp = ::glGetUniformLocation(p.Id, "u_mvp");
    p.Tex = ::glGetUniformLocation(p.Id, "u_tex");
    p.SceneAmbient = ::glGetUniformLocation(p.Id, "u_sceneAmbient");
    p.LightAmbient = ::glGetUniformLocation(p.Id, "u_lightAmbient");
    p.LightDiffuse = ::glGetUniformLocation(p.Id, "u_lightDiffuse");
    p.LightDir = ::glGetUniformLocation(p.Id, "u_lightDir");
    p.Normal = ::glGetUniformLocation(p.Id, "u_normal");
    p.MatAmbient = ::glGetUniformLocation(p.Id, "u_matAmbient");
    p.MatDiffuse = ::glGetUniformLocation(p.Id, "u_matDiffuse");
    // The program is stored even if linking failed, so the same failure is not compiled and logged
    // again at each draw.
    return state.Programs.emplace(key, p).first->second;
}

// Reduces the texture environment and the bound texture's format to one of the four fragment
// variants. Draw calls it only when texturing is on.
TEnvKind EnvKind()
{
    const TTexEnv& e = state.Env;
    // A texture with no recorded level 0 has no entry and is treated as having alpha.
    const auto found = state.TextureFormats.find(state.BoundTexture);
    const bool rgb = found != state.TextureFormats.end() &&
                     (found->second == GL_RGB || found->second == GL_LUMINANCE);
    switch (e.Mode) {
    case GL_REPLACE:
        // GL_REPLACE with a texture that has no alpha keeps the fragment's own alpha. Sampling
        // such a texture gives alpha 1, so the plain Replace shader would make a half-transparent
        // colour opaque.
        return rgb ? TEnvKind::ReplaceRgbTexture : TEnvKind::Replace;
    case GL_COMBINE:
        // The one combination drawn: the texture's alpha into every channel.
        if (e.CombineRgb == GL_REPLACE && e.Source0Rgb == GL_TEXTURE && e.Operand0Rgb == GL_SRC_ALPHA &&
            e.CombineAlpha == GL_REPLACE && e.Source0Alpha == GL_TEXTURE && e.Operand0Alpha == GL_SRC_ALPHA)
            return TEnvKind::AlphaToRgb;
        return TEnvKind::Modulate;
    default:
        return TEnvKind::Modulate;
    }
}

// The default normal (0, 0, 1) in eye space: the third row of the modelview's inverse (the
// normal goes by the inverse transpose), made unit length.
std::array<GLfloat, 3> EyeNormal()
{
    // Stack 0 is read directly instead of through Current(), because the matrix mode may point at
    // another stack when drawing starts.
    const TMatrix& m = state.Stacks[0].back();
    // Upper 3 x 3, element (r, c) = m[c * 4 + r].
    auto e = [&m](int r, int c) { return static_cast<double>(m[c * 4 + r]); };
    // c0, c1 and c2 are the cross product of the modelview's first two columns. That is the third
    // row of the inverse multiplied by the determinant, so no full inverse is needed.
    const double c0 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    const double c1 = e(2, 0) * e(0, 1) - e(0, 0) * e(2, 1);
    const double c2 = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
    double len = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
    // The first two columns are parallel or zero, so there is no direction to scale. The
    // untransformed normal is returned rather than dividing by zero.
    if (len == 0)
        return {0, 0, 1};
    // Only the sign of the determinant matters, as the length is normalised away. With a y scale
    // of -1 the cross product is (0, 0, -1) and the determinant is -1; len becomes -1 and the
    // normal comes out as (0, 0, 1).
    const double det = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                       e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                       e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    if (det < 0)
        len = -len;
    return {static_cast<GLfloat>(c0 / len), static_cast<GLfloat>(c1 / len), static_cast<GLfloat>(c2 / len)};
}

// The common end of glEnd and glDrawArrays: splits what ES cannot draw into triangles, picks the
// program, sets its uniforms from the state, uploads the vertices and draws. The vertices passed
// in must not be state.Triangles, which is cleared and refilled here.
void Draw(GLenum mode, const std::vector<TVertex>& vertices)
{
    if (vertices.empty())
        return;
    const std::vector<TVertex>* list = &vertices;
    // Quads become two triangles each, as a desktop driver splits them.
    if (mode == GL_QUADS || mode == GL_QUAD_STRIP || mode == GL_POLYGON) {
        std::vector<TVertex>& t = state.Triangles;
        t.clear();
        if (mode == GL_QUADS) {
            // Whole quads only: six vertices give one quad and the last two are dropped. Writing i
            // + 3 on the left avoids an unsigned underflow for short lists.
            for (size_t i = 0; i + 3 < vertices.size(); i += 4) {
                // The diagonal runs from corner 1 to corner 3. It decides how colours and texture
                // coordinates interpolate across the quad, so another split would show in the
                // pixels.
                for (size_t k : {0, 1, 3, 1, 2, 3})
                    t.push_back(vertices[i + k]);
            }
        } else if (mode == GL_QUAD_STRIP) {
            // Each further pair of vertices makes a quad with the pair before it: six vertices
            // give quads at i = 0 and i = 2. A strip lists its corners in zigzag order, hence (0 1
            // 2) and (1 3 2), which keep the same winding.
            for (size_t i = 0; i + 3 < vertices.size(); i += 2) {
                for (size_t k : {0, 1, 2, 1, 3, 2})
                    t.push_back(vertices[i + k]);
            }
        } else {
            // A fan around the first vertex: five vertices give i = 1, 2, 3, so three triangles.
            // Such a fan fills convex polygons, the kind GL_POLYGON stands for.
            for (size_t i = 1; i + 1 < vertices.size(); ++i) {
                t.push_back(vertices[0]);
                t.push_back(vertices[i]);
                t.push_back(vertices[i + 1]);
            }
        }
        list = &t;
        mode = GL_TRIANGLES;
    }
    // Fewer than four vertices of a quad, or fewer than three of a polygon, leave no triangles,
    // and nothing is sent to GL.
    if (list->empty())
        return;

    TProgramKey key;
    key.Textured = state.Texture2D;
    // Without a texture the environment has no effect, so it is set to one fixed value. Otherwise
    // untextured draws would build several programs that do the same.
    key.Env = key.Textured ? EnvKind() : TEnvKind::Modulate;
    key.Lit = state.Lighting;
    key.ColorMaterial = state.ColorMaterial;
    // The program has to be in use before the uniforms below are set, since glUniform writes to
    // the current program.
    const TProgram& p = ProgramFor(key);
    ::glUseProgram(p.Id);

    // Projection times modelview, so a vertex goes through the modelview first. The product is
    // sent as four vec4 columns, which matches its column-major storage and lets the shader add
    // them up in a fixed order.
    const TMatrix mvp = Multiply(state.Stacks[1].back(), state.Stacks[0].back());
    ::glUniform4fv(p.Mvp, 4, mvp.data());
    if (key.Textured)
        ::glUniform1i(p.Tex, 0);
    if (key.Lit) {
        // With light 0 off, its ambient and diffuse parts are sent as zero. The scene's ambient
        // light remains, and no extra shader variant is needed.
        const GLfloat none[4] = {0, 0, 0, 0};
        ::glUniform4fv(p.SceneAmbient, 1, state.SceneAmbient);
        ::glUniform4fv(p.LightAmbient, 1, state.Light0 ? state.LightAmbient : none);
        ::glUniform4fv(p.LightDiffuse, 1, state.Light0 ? state.LightDiffuse : none);
        ::glUniform3fv(p.LightDir, 1, state.LightDir);
        // Worked out anew for each lit draw, because the modelview may have changed since the last
        // one. One normal serves the whole batch.
        const std::array<GLfloat, 3> n = EyeNormal();
        ::glUniform3fv(p.Normal, 1, n.data());
        if (!key.ColorMaterial) {
            // The default material of fixed-function GL, used when the vertex colour does not
            // stand in for the material.
            const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
            ::glUniform4fv(p.MatAmbient, 1, ambient);
            ::glUniform4fv(p.MatDiffuse, 1, diffuse);
        }
    }

    // Zero means the buffer has not been made in this context yet. Each draw replaces its whole
    // contents, so batches may differ in size. While it is bound, the pointer arguments below are
    // byte offsets into it, not addresses.
    if (state.Buffer == 0)
        ::glGenBuffers(1, &state.Buffer);
    ::glBindBuffer(GL_ARRAY_BUFFER, state.Buffer);
    ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->size() * sizeof(TVertex)), list->data(),
                   GL_STREAM_DRAW);
    ::glEnableVertexAttribArray(PosAttr);
    ::glEnableVertexAttribArray(UvAttr);
    ::glEnableVertexAttribArray(ColorAttr);
    ::glVertexAttribPointer(PosAttr, 4, GL_FLOAT, GL_FALSE, sizeof(TVertex),
                            reinterpret_cast<const void*>(offsetof(TVertex, X)));
    ::glVertexAttribPointer(UvAttr, 2, GL_FLOAT, GL_FALSE, sizeof(TVertex),
                            reinterpret_cast<const void*>(offsetof(TVertex, U)));
    ::glVertexAttribPointer(ColorAttr, 4, GL_FLOAT, GL_FALSE, sizeof(TVertex),
                            reinterpret_cast<const void*>(offsetof(TVertex, R)));
    ::glDrawArrays(mode, 0, static_cast<GLsizei>(list->size()));
}

// Takes the texture coordinates and colour as they stand at this moment. That is why glColor and
// glTexCoord have to come before the glVertex they are meant for.
TVertex MakeVertex(GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    return {x, y, z, w, state.TexCoord[0], state.TexCoord[1], state.Color[0], state.Color[1], state.Color[2],
            state.Color[3]};
}

// Component i of element n of a client array, as a float.
GLfloat ArrayValue(const TClientArray& a, GLint n, int i, GLfloat missing)
{
    // Components the array does not supply take the caller's default. A position array of size 2
    // gets z = 0 and w = 1 this way.
    if (i >= a.Size)
        return missing;
    const auto* base = static_cast<const unsigned char*>(a.Pointer);
    switch (a.Type) {
    case GL_FLOAT: {
        // Stride 0 becomes the size of one element. With Size 2, component 1 of element 3 lies at
        // 3 * 8 + 4 = 28 bytes.
        const GLsizei stride = a.Stride ? a.Stride : a.Size * static_cast<GLsizei>(sizeof(GLfloat));
        GLfloat v;
        // Copied bytewise, as a client's stride or pointer need not be aligned for a float.
        std::memcpy(&v, base + static_cast<size_t>(n) * stride + i * sizeof(GLfloat), sizeof v);
        return v;
    }
    case GL_UNSIGNED_BYTE: {
        const GLsizei stride = a.Stride ? a.Stride : a.Size;
        // Bytes map 0..255 to 0..1, so 51 reads as 0.2.
        return base[static_cast<size_t>(n) * stride + i] / 255.0f;
    }
    default:
        return missing;
    }
}

// Old GL allowed a plain component count or a sized format as the internal format. ES 2.0 takes
// only the unsized names, so both are reduced to those; other values pass through unchanged.
GLenum BaseFormat(GLint internalFormat)
{
    switch (internalFormat) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3:
    case GL_RGB8: return GL_RGB;
    case 4:
    case GL_RGBA8: return GL_RGBA;
    default: return static_cast<GLenum>(internalFormat);
    }
}

// Bytes per texel for byte data. Formats not listed count as one channel.
int Components(GLenum format)
{
    switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

// Pixels of `format` tightly packed from rows aligned to `alignment`, converted to `base` (ES
// wants the two formats the same): RGB and RGBA convert either way, alpha added opaque.
std::vector<uint8_t> Repack(const void* pixels, int width, int height, GLenum format, GLenum base, int alignment)
{
    // The source step and the result step differ when the formats do: RGB to RGBA reads 3 bytes
    // and writes 4, and RGBA to RGB leaves the fourth byte out.
    const int from = Components(format), to = Components(base);
    const size_t rowBytes = static_cast<size_t>(width) * from;
    // Rounds a row up to the alignment: 3 RGB pixels are 9 bytes, and with alignment 4 the next
    // row starts at byte 12. The alignment must not be zero.
    const size_t stride = (rowBytes + alignment - 1) / alignment * alignment;
    // The result has no row padding, so it must be uploaded with an unpack alignment of 1.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * to);
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = src + y * stride + static_cast<size_t>(x) * from;
            uint8_t* d = &out[(static_cast<size_t>(y) * width + x) * to];
            for (int k = 0; k < to; ++k)
                d[k] = k < from ? s[k] : 255;
        }
    }
    return out;
}

} // namespace

// To be called whenever a new context is made, before other calls of the layer. Object ids are
// forgotten, not deleted, because in the new context the same numbers could name something else.
void ContextCreated()
{
    // The old context's objects went with it.
    state = TState{};
}

// Builds the levels from full size down to 1 x 1, each from the one before. The input must be
// tightly packed bytes, with both sides at least 1. The result owns copies of all texels, level 0
// included.
std::vector<TMipLevel> MipmapChain(const uint8_t* pixels, int width, int height, int components)
{
    std::vector<TMipLevel> chain;
    TMipLevel level;
    level.Width = width;
    level.Height = height;
    level.Texels.assign(pixels, pixels + static_cast<size_t>(width) * height * components);
    chain.push_back(std::move(level));
    // Continues until both sides are 1. A side that gets there first stays at 1: 8 x 2 is followed
    // by 4 x 1, 2 x 1 and 1 x 1.
    while (chain.back().Width > 1 || chain.back().Height > 1) {
        // Refers to an element of chain, so the new level is built separately and added at the
        // very end. Adding it sooner could move the storage under this reference.
        const TMipLevel& in = chain.back();
        TMipLevel out;
        out.Width = std::max(1, in.Width / 2);
        out.Height = std::max(1, in.Height / 2);
        out.Texels.resize(static_cast<size_t>(out.Width) * out.Height * components);
        const int c = components;
        for (int y = 0; y < out.Height; ++y) {
            for (int x = 0; x < out.Width; ++x) {
                uint8_t* d = &out.Texels[(static_cast<size_t>(y) * out.Width + x) * c];
                for (int k = 0; k < c; ++k) {
                    // The 2 x 2 average needs two rows and two columns. Halving rounds down, so 2
                    // * x + 1 stays inside the row; with an odd side the last column or row is not
                    // read.
                    if (in.Width > 1 && in.Height > 1) {
                        auto at = [&](int xx, int yy) {
                            return static_cast<int>(in.Texels[(static_cast<size_t>(yy) * in.Width + xx) * c + k]);
                        };
                        // Adding 2 before dividing by 4 rounds to nearest: 1, 1, 1 and 0 give 5 /
                        // 4 = 1, where plain division would give 0.
                        d[k] = static_cast<uint8_t>(
                            (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) /
                            4);
                    } else {
                        // One row or one column: pairs along it.
                        const size_t i0 = in.Width > 1 ? static_cast<size_t>(2 * x) : static_cast<size_t>(2 * y);
                        // Averages of two are rounded down, unlike the four-texel case: 3 and 4
                        // give 3. With a width of 1 the texel index equals the row, so i0 serves
                        // both directions.
                        d[k] = static_cast<uint8_t>((in.Texels[i0 * c + k] + in.Texels[(i0 + 1) * c + k]) / 2);
                    }
                }
            }
        }
        chain.push_back(std::move(out));
    }
    return chain;
}

// Starts a batch and drops vertices left from an unfinished one. The primitive is only remembered
// here; glEnd hands it to Draw.
void glBegin(GLenum mode)
{
    state.Inside = true;
    state.Primitive = mode;
    state.Immediate.clear();
}

// The whole batch is drawn here, with the matrices, lighting and texture that are set at this
// point.
void glEnd()
{
    state.Inside = false;
    Draw(state.Primitive, state.Immediate);
    state.Immediate.clear();
}

void glVertex2f(GLfloat x, GLfloat y)
{
    // A vertex given outside glBegin and glEnd is ignored.
    if (state.Inside)
        state.Immediate.push_back(MakeVertex(x, y, 0, 1));
}

void glVertex2d(GLdouble x, GLdouble y) { glVertex2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y)); }

void glTexCoord2f(GLfloat s, GLfloat t)
{
    state.TexCoord[0] = s;
    state.TexCoord[1] = t;
}

void glTexCoord2d(GLdouble s, GLdouble t) { glTexCoord2f(static_cast<GLfloat>(s), static_cast<GLfloat>(t)); }

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    state.Color[0] = r;
    state.Color[1] = g;
    state.Color[2] = b;
    state.Color[3] = a;
}

void glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a)
{
    glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), static_cast<GLfloat>(a));
}

void glMatrixMode(GLenum mode)
{
    // Modes other than projection and texture select the modelview stack.
    state.Mode = mode == GL_PROJECTION ? 1 : mode == GL_TEXTURE ? 2 : 0;
}

void glPushMatrix()
{
    auto& stack = state.Stacks[state.Mode];
    // push_back may be given an element of its own vector; the standard library copies it
    // correctly even when the storage has to grow.
    stack.push_back(stack.back());
}

void glPopMatrix()
{
    auto& stack = state.Stacks[state.Mode];
    // The last matrix is never removed, as Current(), Draw and EyeNormal rely on each stack having
    // a top.
    if (stack.size() > 1)
        stack.pop_back();
}

void glLoadIdentity() { Current() = Identity; }

// Left and right, bottom and top, and near and far must differ within each pair, because the code
// divides by their differences.
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    // Narrowed to single precision before any arithmetic, so the rounding happens at the same
    // steps as in the other matrix calls.
    const auto l = static_cast<GLfloat>(left), r = static_cast<GLfloat>(right);
    const auto b = static_cast<GLfloat>(bottom), t = static_cast<GLfloat>(top);
    const auto n = static_cast<GLfloat>(zNear), f = static_cast<GLfloat>(zFar);
    TMatrix m = Identity;
    // For left 0 and right 640 these give 0.003125 and -1, so x = 0 lands on -1 and x = 640 on 1.
    // With bottom 480 and top 0 the y scale is negative and y = 0 ends up at the top edge.
    m[0] = 2.0f / (r - l);
    m[12] = -(r + l) / (r - l);
    m[5] = 2.0f / (t - b);
    m[13] = -(t + b) / (t - b);
    m[10] = -2.0f / (f - n);
    m[14] = -(f + n) / (f - n);
    MultCurrent(m);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    const auto fx = static_cast<GLfloat>(x), fy = static_cast<GLfloat>(y), fz = static_cast<GLfloat>(z);
    TMatrix& m = Current();
    // Multiplying by a translation changes only the last column, so that is all that is computed.
    // After a scale by 2, a translation by 5 adds 10.
    for (int i = 0; i < 4; ++i)
        m[12 + i] = m[i] * fx + m[4 + i] * fy + m[8 + i] * fz + m[12 + i];
}

void glScaled(GLdouble x, GLdouble y, GLdouble z)
{
    const auto fx = static_cast<GLfloat>(x), fy = static_cast<GLfloat>(y), fz = static_cast<GLfloat>(z);
    TMatrix& m = Current();
    // A scale multiplies the first three columns and leaves the translation column as it is.
    for (int i = 0; i < 4; ++i) {
        m[i] *= fx;
        m[4 + i] *= fy;
        m[8 + i] *= fz;
    }
}

void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    const auto a = static_cast<GLfloat>(angle);
    // The angle is in degrees. The conversion runs in double and is narrowed just before the sine,
    // so sin and cos work in single precision.
    const GLfloat s = std::sin(static_cast<GLfloat>(a * std::numbers::pi / 180.0));
    const GLfloat c = std::cos(static_cast<GLfloat>(a * std::numbers::pi / 180.0));
    auto fx = static_cast<GLfloat>(x), fy = static_cast<GLfloat>(y), fz = static_cast<GLfloat>(z);
    TMatrix m = Identity;
    // The usual 2D rotation gets its own branch: the z row and column stay exactly those of the
    // identity, and no axis length is divided out. Just the sign of z counts. Turning by 90 about
    // positive z takes (1, 0) to (0, 1), apart from rounding.
    if (fx == 0 && fy == 0 && fz != 0) {
        // About the z axis alone.
        m[0] = c;
        m[5] = c;
        m[4] = fz < 0 ? s : -s; // (0, 1)
        m[1] = fz < 0 ? -s : s; // (1, 0)
    } else {
        const GLfloat len = std::sqrt(fx * fx + fy * fy + fz * fz);
        // An axis this short has no usable direction, so the current matrix is left unchanged.
        if (len <= 1.0e-4f)
            return;
        fx /= len;
        fy /= len;
        fz /= len;
        // The general axis-angle matrix, which is a rotation only for a unit axis; hence the
        // division by the length above.
        const GLfloat one_c = 1.0f - c;
        m[0] = (one_c * fx * fx) + c;
        m[4] = (one_c * fx * fy) - fz * s;
        m[8] = (one_c * fz * fx) + fy * s;
        m[1] = (one_c * fx * fy) + fz * s;
        m[5] = (one_c * fy * fy) + c;
        m[9] = (one_c * fy * fz) - fx * s;
        m[2] = (one_c * fz * fx) - fy * s;
        m[6] = (one_c * fy * fz) + fx * s;
        m[10] = (one_c * fz * fz) + c;
    }
    MultCurrent(m);
}

namespace {
// The capabilities ES has too: passed on as well as kept.
bool* PassedCap(GLenum cap)
{
    // Returning a pointer lets SetCap write and glIsEnabled read through the same table. Null
    // means the switch is not in it.
    switch (cap) {
    case GL_BLEND: return &state.Blend;
    case GL_DEPTH_TEST: return &state.DepthTest;
    case GL_SCISSOR_TEST: return &state.ScissorTest;
    default: return nullptr;
    }
}

// ES 2.0 would answer these with GL_INVALID_ENUM, so they stay in the layer and act through the
// program and uniforms Draw chooses.
bool* KeptCap(GLenum cap)
{
    switch (cap) {
    case GL_TEXTURE_2D: return &state.Texture2D;
    case GL_LIGHTING: return &state.Lighting;
    case GL_LIGHT0: return &state.Light0;
    case GL_COLOR_MATERIAL: return &state.ColorMaterial;
    case GL_NORMALIZE: return &state.Normalize;
    case GL_FOG: return &state.Fog;
    default: return nullptr;
    }
}

// Stores the flag and, for the switches ES shares, tells the driver, so the two stay in step. A
// switch found in neither table is ignored.
void SetCap(GLenum cap, bool on)
{
    if (bool* passed = PassedCap(cap)) {
        *passed = on;
        if (on)
            ::glEnable(cap);
        else
            ::glDisable(cap);
    } else if (bool* kept = KeptCap(cap)) {
        *kept = on;
    }
}

TClientArray* ClientArray(GLenum array)
{
    switch (array) {
    case GL_VERTEX_ARRAY: return &state.VertexArray;
    case GL_TEXTURE_COORD_ARRAY: return &state.TexCoordArray;
    case GL_COLOR_ARRAY: return &state.ColorArray;
    default: return nullptr;
    }
}

// Just records the description. The memory behind the pointer is first read in glDrawArrays.
void SetPointer(TClientArray& a, GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    a.Size = size;
    a.Type = type;
    a.Stride = stride;
    a.Pointer = pointer;
}
} // namespace

void glEnable(GLenum cap) { SetCap(cap, true); }
void glDisable(GLenum cap) { SetCap(cap, false); }

// The layer's own tables come first, since the driver does not know the fixed-function names. What
// they do not hold is asked of the driver.
GLboolean glIsEnabled(GLenum cap)
{
    if (const bool* passed = PassedCap(cap))
        return *passed ? GL_TRUE : GL_FALSE;
    if (const bool* kept = KeptCap(cap))
        return *kept ? GL_TRUE : GL_FALSE;
    if (TClientArray* a = ClientArray(cap))
        return a->Enabled ? GL_TRUE : GL_FALSE;
    return ::glIsEnabled(cap);
}

void glEnableClientState(GLenum array)
{
    if (TClientArray* a = ClientArray(array))
        a->Enabled = true;
}

void glDisableClientState(GLenum array)
{
    if (TClientArray* a = ClientArray(array))
        a->Enabled = false;
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    SetPointer(state.VertexArray, size, type, stride, pointer);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    SetPointer(state.TexCoordArray, size, type, stride, pointer);
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    SetPointer(state.ColorArray, size, type, stride, pointer);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    // Without positions there is nothing to draw, whatever the other arrays hold.
    if (!state.VertexArray.Enabled || count <= 0)
        return;
    // WebGL draws from buffers only: the client's arrays are gathered into ours.
    std::vector<TVertex> vertices;
    // Room for all vertices is taken at once, as the count is known.
    vertices.reserve(static_cast<size_t>(count));
    const TClientArray& v = state.VertexArray;
    const TClientArray& t = state.TexCoordArray;
    const TClientArray& c = state.ColorArray;
    for (GLint n = first; n < first + count; ++n) {
        // Missing components become (0, 0, 0, 1), so 2D positions lie in the plane z = 0.
        // MakeVertex also fills in the current texture coordinates and colour, which stay in use
        // where the matching array is off.
        TVertex x = MakeVertex(ArrayValue(v, n, 0, 0), ArrayValue(v, n, 1, 0), ArrayValue(v, n, 2, 0),
                               ArrayValue(v, n, 3, 1));
        if (t.Enabled) {
            x.U = ArrayValue(t, n, 0, 0);
            x.V = ArrayValue(t, n, 1, 0);
        }
        // An enabled colour array replaces the current colour for this vertex alone and leaves
        // state.Color as it was. An array of three components gets alpha 1.
        if (c.Enabled) {
            x.R = ArrayValue(c, n, 0, 0);
            x.G = ArrayValue(c, n, 1, 0);
            x.B = ArrayValue(c, n, 2, 0);
            x.A = ArrayValue(c, n, 3, 1);
        }
        vertices.push_back(x);
    }
    Draw(mode, vertices);
}

void glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    if (light != GL_LIGHT0)
        return;
    switch (pname) {
    case GL_AMBIENT: std::copy(params, params + 4, state.LightAmbient); break;
    case GL_DIFFUSE: std::copy(params, params + 4, state.LightDiffuse); break;
    case GL_SPECULAR: std::copy(params, params + 4, state.LightSpecular); break;
    // The direction is fixed at the time of this call: later changes to the modelview do not turn
    // the light. With w = 0 the translation column drops out of the sum.
    case GL_POSITION: {
        // Into eye space by the modelview as it stands; a directional light's direction only
        // (the one kind drawn: w = 0), made unit length.
        const TMatrix& m = state.Stacks[0].back();
        GLfloat e[3];
        for (int i = 0; i < 3; ++i)
            e[i] = m[i] * params[0] + m[4 + i] * params[1] + m[8 + i] * params[2] + m[12 + i] * params[3];
        const GLfloat len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        // A zero vector stays zero instead of being divided by its length. The shader's dot
        // product is then 0, and just the ambient part is left.
        for (int i = 0; i < 3; ++i)
            state.LightDir[i] = len > 0 ? e[i] / len : 0;
        break;
    }
    default: break;
    }
}

void glLightModelfv(GLenum pname, const GLfloat* params)
{
    if (pname == GL_LIGHT_MODEL_AMBIENT)
        std::copy(params, params + 4, state.SceneAmbient);
}

void glShadeModel(GLenum mode) { state.ShadeModel = mode; }

// Polygons are always filled here.
void glPolygonMode(GLenum, GLenum) {}

// Only stores values. Which fragment variant they lead to is decided by EnvKind at the next
// textured draw.
void glTexEnvi(GLenum target, GLenum pname, GLint param)
{
    if (target != GL_TEXTURE_ENV)
        return;
    TTexEnv& e = state.Env;
    const auto v = static_cast<GLenum>(param);
    switch (pname) {
    case GL_TEXTURE_ENV_MODE: e.Mode = v; break;
    case GL_COMBINE_RGB: e.CombineRgb = v; break;
    case GL_COMBINE_ALPHA: e.CombineAlpha = v; break;
    case GL_SOURCE0_RGB: e.Source0Rgb = v; break;
    case GL_SOURCE0_ALPHA: e.Source0Alpha = v; break;
    case GL_OPERAND0_RGB: e.Operand0Rgb = v; break;
    case GL_OPERAND0_ALPHA: e.Operand0Alpha = v; break;
    default: break;
    }
}

// Colour and matrices live in the layer, so they are answered from its state. The caller needs
// room for 4 floats or 16, and a matrix is written column by column.
void glGetFloatv(GLenum pname, GLfloat* params)
{
    switch (pname) {
    case GL_CURRENT_COLOR: std::copy(state.Color, state.Color + 4, params); break;
    case GL_MODELVIEW_MATRIX: std::copy(state.Stacks[0].back().begin(), state.Stacks[0].back().end(), params); break;
    case GL_PROJECTION_MATRIX: std::copy(state.Stacks[1].back().begin(), state.Stacks[1].back().end(), params); break;
    default: ::glGetFloatv(pname, params); break;
    }
}

void glGetIntegerv(GLenum pname, GLint* params)
{
    switch (pname) {
    case GL_PACK_ALIGNMENT: *params = state.PackAlignment; break;
    case GL_UNPACK_ALIGNMENT: *params = state.UnpackAlignment; break;
    case GL_SHADE_MODEL: *params = static_cast<GLint>(state.ShadeModel); break;
    default: ::glGetIntegerv(pname, params); break;
    }
}

const GLubyte* glGetString(GLenum name)
{
    if (name != GL_VERSION)
        return ::glGetString(name);
    // The drawing code reads the version for textures of any size, which ES 2.0 has (clamped
    // and without mipmaps, as the frame's kept pictures are): it reads as version 2.
    if (state.Version.empty()) {
        // The driver may return null, for instance with no current context; a fixed name is used
        // then.
        const auto* real = reinterpret_cast<const char*>(::glGetString(GL_VERSION));
        state.Version = std::string("2.0 fixed-function layer over ") + (real ? real : "OpenGL ES");
    }
    // The text is built once and kept, so the pointer stays valid until ContextCreated clears the
    // state.
    return reinterpret_cast<const GLubyte*>(state.Version.c_str());
}

void glClear(GLbitfield mask) { ::glClear(mask); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { ::glClearColor(r, g, b, a); }
void glClearDepth(GLclampd depth) { ::glClearDepthf(static_cast<GLfloat>(depth)); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) { ::glViewport(x, y, width, height); }
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) { ::glScissor(x, y, width, height); }
void glBlendFunc(GLenum sfactor, GLenum dfactor) { ::glBlendFunc(sfactor, dfactor); }
void glDepthFunc(GLenum func) { ::glDepthFunc(func); }
void glDepthMask(GLboolean flag) { ::glDepthMask(flag); }
void glLineWidth(GLfloat width) { ::glLineWidth(width); }
void glFinish() { ::glFinish(); }

void glGenTextures(GLsizei n, GLuint* textures) { ::glGenTextures(n, textures); }

// The recorded formats go too, because glGenTextures may hand out a deleted name again and the old
// format would then be taken for the new texture's.
void glDeleteTextures(GLsizei n, const GLuint* textures)
{
    for (GLsizei i = 0; i < n; ++i)
        state.TextureFormats.erase(textures[i]);
    ::glDeleteTextures(n, textures);
}

void glBindTexture(GLenum target, GLuint texture)
{
    state.BoundTexture = texture;
    ::glBindTexture(target, texture);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    // ES 2.0 has no GL_CLAMP. Clamping to the edge is the nearest mode it offers.
    if (param == GL_CLAMP)
        param = GL_CLAMP_TO_EDGE;
    ::glTexParameteri(target, pname, param);
}

// The value is kept as well as passed on. Repack and glReadPixels divide by it, so it has to be
// one of GL's alignments: 1, 2, 4 or 8.
void glPixelStorei(GLenum pname, GLint param)
{
    if (pname == GL_PACK_ALIGNMENT)
        state.PackAlignment = param;
    else if (pname == GL_UNPACK_ALIGNMENT)
        state.UnpackAlignment = param;
    ::glPixelStorei(pname, param);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels)
{
    const GLenum base = BaseFormat(internalFormat);
    // Level 0 decides the texture's format; further levels do not change the record.
    if (level == 0)
        state.TextureFormats[state.BoundTexture] = base;
    // Passed straight on when the formats agree, when there are no pixels and only storage is
    // wanted, or when the data are not bytes. ES needs format and internal format to be equal, so
    // base is given for both.
    if (base == format || !pixels || type != GL_UNSIGNED_BYTE) {
        ::glTexImage2D(target, level, static_cast<GLint>(base), width, height, border, base, type, pixels);
        return;
    }
    // Converted rows are tightly packed. The unpack alignment is therefore 1 for this upload and
    // then returns to the game's value.
    const std::vector<uint8_t> repacked = Repack(pixels, width, height, format, base, state.UnpackAlignment);
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ::glTexImage2D(target, level, static_cast<GLint>(base), width, height, border, base, type, repacked.data());
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, state.UnpackAlignment);
}

// No conversion takes place here: the format must be the one the texture was created with, as ES
// 2.0 demands.
void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const GLvoid* pixels)
{
    ::glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                         GLsizei height)
{
    // ES 2.0 copies only into a format whose channels the framebuffer has: a page's canvas
    // has no alpha, so into an RGBA texture the pixels go through memory instead (reading
    // RGBA gives them full alpha, as the desktop's copy does).
    const auto found = state.TextureFormats.find(state.BoundTexture);
    // Asked at each call, since the answer depends on the framebuffer bound at the moment.
    GLint alphaBits = 0;
    ::glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    // The driver copies directly when the format is unknown or not RGBA, or when the framebuffer
    // has alpha to give.
    if (found == state.TextureFormats.end() || found->second != GL_RGBA || alphaBits > 0) {
        ::glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
        return;
    }
    // Sized for rows without padding, so both alignments are set to 1 below. With an alignment of
    // 8, a row of 3 RGBA pixels would take 16 bytes instead of 12 and overrun the vector.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ::glPixelStorei(GL_PACK_ALIGNMENT, state.PackAlignment);
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ::glTexSubImage2D(target, level, xoffset, yoffset, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, state.UnpackAlignment);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    // RGBA is read directly into the caller's memory, and so are types other than bytes.
    if (format == GL_RGBA || type != GL_UNSIGNED_BYTE) {
        ::glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    // ES reads RGBA bytes only: the channels asked for are taken from them.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ::glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ::glPixelStorei(GL_PACK_ALIGNMENT, state.PackAlignment);
    // Maps each output channel to its place in an RGBA pixel; only the first count entries are
    // used. GL_ALPHA takes byte 3, and GL_LUMINANCE_ALPHA takes bytes 0 and 3.
    int channels[4] = {0, 1, 2, 3};
    int count = 4;
    switch (format) {
    case GL_RED:
    case GL_LUMINANCE: count = 1; break;
    case GL_ALPHA: channels[0] = 3; count = 1; break;
    case GL_RGB: count = 3; break;
    case GL_LUMINANCE_ALPHA: channels[1] = 3; count = 2; break;
    default: break;
    }
    const size_t rowBytes = static_cast<size_t>(width) * count;
    // Rows follow the pack alignment the caller set: 5 RGB pixels are 15 bytes, and with alignment
    // 4 the rows start 16 apart. The padding bytes are not written.
    const size_t stride = (rowBytes + state.PackAlignment - 1) / state.PackAlignment * state.PackAlignment;
    auto* out = static_cast<uint8_t*>(pixels);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            for (int k = 0; k < count; ++k)
                out[row * stride + static_cast<size_t>(col) * count + k] =
                    rgba[(static_cast<size_t>(row) * width + col) * 4 + channels[k]];
}

// Scales the picture to power-of-two sides that the driver accepts, builds the mipmaps on the CPU
// and uploads all levels to the bound texture. Returns 0 when done.
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                        const void* data)
{
    // Unusable input is turned away before any GL call, so the bound texture keeps its contents.
    // Callers can tell by the nonzero result.
    if (width < 1 || height < 1 || type != GL_UNSIGNED_BYTE || !data)
        return 1;
    const GLenum base = BaseFormat(components);
    const std::vector<uint8_t> packed = Repack(data, width, height, format, base, state.UnpackAlignment);
    const int c = Components(base);
    // Sides that are not powers of two go to the nearest power (ties upwards), by the average
    // of the texels each new one covers; then as far down as the driver holds.
    auto nearestPower = [](int v) {
        // p becomes the largest power of two not above v, and the closer of p and 2p wins. 5 gives
        // 4; 6 is as far from 4 as from 8 and gives 8; 100 gives 128.
        int p = 1;
        while (p * 2 <= v)
            p *= 2;
        return v - p >= p * 2 - v ? p * 2 : p;
    };
    int w = nearestPower(width), h = nearestPower(height);
    // Stays 0 if the query fails, and the loop below then sets no limit.
    GLint largest = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Both sides are halved together, which keeps the proportions until one of them reaches 1.
    while (largest > 0 && (w > largest || h > largest)) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    std::vector<uint8_t> scaled;
    // Points into packed or scaled, so both vectors must live until MipmapChain has copied the
    // texels. A picture that already has the right size is used without resampling.
    const uint8_t* level0 = packed.data();
    if (w != width || h != height) {
        scaled.resize(static_cast<size_t>(w) * h * c);
        // Source texels per new texel. From width 6 to 8 it is 0.75, so new texel 1 covers 0.75 to
        // 1.5.
        const double sx = static_cast<double>(width) / w, sy = static_cast<double>(height) / h;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
                double sum[4] = {}, area = 0;
                // Visits each source row that the new texel touches. The min with height keeps a
                // rounding error in y1 from reaching past the last row.
                for (int yy = static_cast<int>(y0); yy < std::min(height, static_cast<int>(std::ceil(y1))); ++yy) {
                    const double fy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
                    for (int xx = static_cast<int>(x0); xx < std::min(width, static_cast<int>(std::ceil(x1))); ++xx) {
                        // The weight is the overlapping area. In the 6 to 8 example, new texel 1
                        // takes 0.25 of source texel 0 and 0.5 of texel 1.
                        const double f = fy * (std::min<double>(xx + 1, x1) - std::max<double>(xx, x0));
                        area += f;
                        for (int k = 0; k < c; ++k)
                            sum[k] += f * packed[(static_cast<size_t>(yy) * width + xx) * c + k];
                    }
                }
                // Dividing by the summed area makes the weights add up to 1, and 0.5 rounds to
                // nearest. Values 100 and 40 with the weights above give 45 / 0.75 = 60.
                for (int k = 0; k < c; ++k)
                    scaled[(static_cast<size_t>(y) * w + x) * c + k] = static_cast<uint8_t>(sum[k] / area + 0.5);
            }
        }
        level0 = scaled.data();
    }
    const std::vector<TMipLevel> chain = MipmapChain(level0, w, h, c);
    // Recorded here because the uploads below call the driver directly and do not pass through the
    // layer's glTexImage2D.
    state.TextureFormats[state.BoundTexture] = base;
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The index in the chain is the mipmap level. All levels down to 1 x 1 are sent, as GL treats
    // a texture with gaps as incomplete when a mipmap filter is used.
    for (size_t i = 0; i < chain.size(); ++i)
        ::glTexImage2D(target, static_cast<GLint>(i), static_cast<GLint>(base), chain[i].Width, chain[i].Height, 0,
                       base, GL_UNSIGNED_BYTE, chain[i].Texels.data());
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, state.UnpackAlignment);
    return 0;
}

} // namespace qbgl
