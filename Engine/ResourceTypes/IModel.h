#ifndef ENGINE_RESOURCETYPES_IMODEL_H
#define ENGINE_RESOURCETYPES_IMODEL_H

#include <Engine/Includes/Standard.h>

class Stream;

// A 3D model of the scene's model list.
//
// Least form: the model readers come with the 3D slice; until then no
// model loads.
class IModel {
public:
    IModel();
    ~IModel();
    IModel(const IModel&) = delete;
    IModel& operator=(const IModel&) = delete;

    // Fills the model from the stream (which the caller closes); path names
    // the file in messages.
    bool Load(Stream* stream, const char* path);
};

#endif /* ENGINE_RESOURCETYPES_IMODEL_H */
