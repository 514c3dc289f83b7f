// One GLSL program: compiling, linking, its locations, and the error check
// that follows every OpenGL call.

#include <Engine/Rendering/GL/GLShader.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Stream.h>
#include <Engine/Math/Matrix4x4.h>

#include <algorithm>
#include <vector>

// Every live program, so that UseShader can tell one from any other
// pointer a script hands it.
static std::vector<const GLShader*> MadeShaders;

// Reports at most one error per call and returns whether there was one. Before the function table
// is loaded it returns false. The site is the source line of the call being checked, for the log.
bool GLShader::CheckGLError(int site) {
    if (!GLApi::Table.GetError)
        return false;
    GLenum error = GLApi::Table.GetError();
    if (error == GL_NO_ERROR)
        return false;
    const char* text;
    switch (error) {
    case GL_INVALID_ENUM:
        text = "invalid enumerant";
        break;
    case GL_INVALID_VALUE:
        text = "invalid value";
        break;
    case GL_INVALID_OPERATION:
        text = "invalid operation";
        break;
    case GL_OUT_OF_MEMORY:
        text = "out of memory";
        break;
    default:
        text = "unknown error";
        break;
    }
    Log::Print(Log::LOG_ERROR, "OpenGL error on line %d: %s", site, text);
    return true;
}

// Compares addresses without reading through the pointer, so a deleted shader or an unrelated
// pointer can be passed in.
bool GLShader::IsMade(const void* shader) {
    return shader && std::find(MadeShaders.begin(), MadeShaders.end(), shader) != MadeShaders.end();
}

// Writes the new name to id before compiling, so a stage that fails can still be deleted through
// ForgetNames. The failure text is a format string that must take the name as its one %d.
bool GLShader::CompileStage(uint32* id, uint32 type, const char* const* texts, int count, const char* failure) {
    *id = GLCALL(CreateShader, type);
    // The null lengths tell GL that each text ends at its NUL.
    GLCALL(ShaderSource, *id, count, texts, (const GLint*)NULL);
    GLCALL(CompileShader, *id);
    GLint compiled = GL_FALSE;
    GLCALL(GetShaderiv, *id, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return true;
    Log::Print(Log::LOG_ERROR, failure, (int)*id);
    CheckShaderError(*id);
    return false;
}

// Stops at the first stage that fails to compile, leaving the program unlinked. The names made up
// to then remain set, and the destructor deletes them.
GLShader::GLShader(const std::string& vertexText, const std::string& fragmentText) {
    MadeShaders.push_back(this);
    ProgramID = GLCALL(CreateProgram);
    const char* vertex = vertexText.c_str();
    const char* fragment = fragmentText.c_str();
    if (!CompileStage(&VertexProgramID, GL_VERTEX_SHADER, &vertex, 1, "Unable to compile vertex shader %d!"))
        return;
    if (!CompileStage(&FragmentProgramID, GL_FRAGMENT_SHADER, &fragment, 1,
            "Unable to compile fragment shader %d!"))
        return;
    AttachAndLink();
}

// A stream's bytes, NUL-terminated; null when it is empty or too large.
static char* ReadWholeStream(Stream* stream) {
    if (!stream)
        return NULL;
    uint64 length = stream->Length();
    // The upper limit keeps length + 1 from wrapping to 0 in the allocation below.
    if (length == 0 || length >= SIZE_MAX)
        return NULL;
    char* text = (char*)Memory::Malloc((size_t)length + 1);
    if (!text)
        return NULL;
    size_t read = stream->ReadBytes(text, (size_t)length);
    // Terminated at the count actually read, so a short read does not leave uninitialised bytes in
    // the text.
    text[read] = '\0';
    return text;
}

// Unlike the constructor from strings, this one deletes its GL names at once if a text is missing
// or a stage does not compile, which leaves ProgramID at 0.
GLShader::GLShader(Stream* vertexStream, Stream* fragmentStream) {
    MadeShaders.push_back(this);
    ProgramID = GLCALL(CreateProgram);
    char* vertex = ReadWholeStream(vertexStream);
    char* fragment = ReadWholeStream(fragmentStream);
    bool linked = false;
    if (vertex && fragment &&
        CompileStage(&VertexProgramID, GL_VERTEX_SHADER, &vertex, 1, "Unable to compile vertex shader %d!")) {
        // GL joins the two strings in order, so the fragment text begins after a line break.
        const char* parts[2] = {"\n", fragment};
        if (CompileStage(&FragmentProgramID, GL_FRAGMENT_SHADER, parts, 2,
                "Unable to compile fragment shader %d!")) {
            AttachAndLink();
            linked = true;
        }
    }
    if (!linked)
        ForgetNames();
    // glShaderSource has made its own copy, so the texts are not needed after compiling.
    Memory::Free(vertex);
    Memory::Free(fragment);
}

// Deletes whatever names exist and sets them to 0, so calling it again does nothing. That matters
// when the stream constructor has failed and the destructor runs later.
void GLShader::ForgetNames() {
    if (VertexProgramID)
        GLCALL(DeleteShader, VertexProgramID);
    if (FragmentProgramID)
        GLCALL(DeleteShader, FragmentProgramID);
    if (ProgramID)
        GLCALL(DeleteProgram, ProgramID);
    VertexProgramID = FragmentProgramID = ProgramID = 0;
}

GLShader::~GLShader() {
    // Taken off the list so that IsMade no longer recognises this address.
    MadeShaders.erase(std::remove(MadeShaders.begin(), MadeShaders.end(), this), MadeShaders.end());
    delete CachedProjectionMatrix;
    delete CachedModelViewMatrix;
    // Without a context (a failed start) there is nothing to delete.
    if (GLApi::Table.DeleteShader)
        ForgetNames();
}

// The driver's log ends in a line break of its own, which is dropped.
template <typename GetLength, typename GetLog>
static void LogDriverText(uint32 name, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(name, &length);
    // The length GL reports includes the terminating NUL, so 1 means an empty log.
    if (length <= 1)
        return;
    std::vector<char> text((size_t)length + 1, '\0');
    getLog(name, length, &text[0]);
    // For a log of "bad\n" the length is 5 and strlen gives 4, so text[3], the line break, is
    // overwritten. The last character is dropped whatever it is.
    size_t end = strlen(&text[0]);
    if (end > 0)
        text[end - 1] = '\0';
    Log::Print(Log::LOG_ERROR, "%s", &text[0]);
}

void GLShader::CheckShaderError(uint32 shader) {
    LogDriverText(
        shader, [](uint32 s, GLint* l) { GLCALL(GetShaderiv, s, GL_INFO_LOG_LENGTH, l); },
        [](uint32 s, GLint n, char* out) { GLCALL(GetShaderInfoLog, s, n, (GLsizei*)NULL, out); });
}

void GLShader::CheckProgramError(uint32 program) {
    LogDriverText(
        program, [](uint32 p, GLint* l) { GLCALL(GetProgramiv, p, GL_INFO_LOG_LENGTH, l); },
        [](uint32 p, GLint n, char* out) { GLCALL(GetProgramInfoLog, p, n, (GLsizei*)NULL, out); });
}

// Needs both stages compiled. It links them, logs the driver's text if that fails, and looks up
// the locations that the drawing code uses.
void GLShader::AttachAndLink() {
    GLCALL(AttachShader, ProgramID, VertexProgramID);
    GLCALL(AttachShader, ProgramID, FragmentProgramID);
    // Attribute numbers take effect only at the next link, so they are bound before LinkProgram.
    // Fixing them gives all programs the same numbers, which lets GL_SetVertexAttribPointers use
    // the constants for any shader.
    GLCALL(BindAttribLocation, ProgramID, (GLuint)ATTRIB_POSITION, "i_position");
    GLCALL(BindAttribLocation, ProgramID, (GLuint)ATTRIB_TEXCOORD, "i_uv");
    GLCALL(BindAttribLocation, ProgramID, (GLuint)ATTRIB_COLOR, "i_color");
    GLCALL(LinkProgram, ProgramID);

    GLint linked = GL_FALSE;
    GLCALL(GetProgramiv, ProgramID, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        CheckProgramError(ProgramID);

    // A name the linked program does not use yields -1. The renderer tests several of these
    // locations for that before it sets them.
    LocProjectionMatrix = GetUniformLocation("u_projectionMatrix");
    LocModelViewMatrix = GetUniformLocation("u_modelViewMatrix");
    LocPosition = GetAttribLocation("i_position");
    LocTexCoord = GetAttribLocation("i_uv");
    LocVaryingColor = GetAttribLocation("i_color");
    LocColor = GetUniformLocation("u_color");
    LocDiffuseColor = GetUniformLocation("u_diffuseColor");
    LocSpecularColor = GetUniformLocation("u_specularColor");
    LocAmbientColor = GetUniformLocation("u_ambientColor");
    LocTexture = GetUniformLocation("u_texture");
    LocTextureU = GetUniformLocation("u_textureU");
    LocTextureV = GetUniformLocation("u_textureV");
    LocPalette = GetUniformLocation("u_paletteTexture");
    LocFogColor = GetUniformLocation("u_fogColor");
    LocFogLinearStart = GetUniformLocation("u_fogLinearStart");
    LocFogLinearEnd = GetUniformLocation("u_fogLinearEnd");
    LocFogDensity = GetUniformLocation("u_fogDensity");
    LocFogTable = GetUniformLocation("u_fogTable");

    for (int i = 0; i < 4; i++)
        CachedBlendColors[i] = 0.0f;
}

int GLShader::GetUniformLocation(const char* name) {
    return GLCALL(GetUniformLocation, ProgramID, name);
}

int GLShader::GetAttribLocation(const char* name) {
    return GLCALL(GetAttribLocation, ProgramID, name);
}

// Only makes the program current in GL; matrices and other uniforms are left as they were last set
// for it.
void GLShader::Use() {
    GLCALL(UseProgram, ProgramID);
}
