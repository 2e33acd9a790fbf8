#include "engine/render/ShaderProgram.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {

// A driver's log as one line.
std::string OneLine(const char* log) {
    std::string line = log;
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

GLuint Compile(GLenum kind, const std::string& source, const std::string& what) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(what + " does not compile: " + OneLine(log));
    glDeleteShader(s);
    return 0;
}

}  // namespace

GLuint BuildProgram(const std::string& vertex, const std::string& fragment,
                    const std::string& what) {
    GLuint v = Compile(GL_VERTEX_SHADER, vertex, what);
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fragment, what) : 0;
    if (!f) {
        if (v) glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Detached, the shaders are really deleted: an attached shader keeps its compiled form in
    // the driver (about half a megabyte in the software one) for as long as the program lives.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(what + " does not link: " + OneLine(log));
    glDeleteProgram(p);
    return 0;
}

}  // namespace engine
