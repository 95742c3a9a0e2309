// <GL/gl.h> of a build with QB_GL_LAYER (this folder is searched before the system's): the
// calls and values of platform/gl_layer.h under their GL names.
#pragma once

#include "platform/gl_layer.h"

using namespace qbgl;
