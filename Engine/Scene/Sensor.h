#ifndef ENGINE_SCENE_SENSOR_H
#define ENGINE_SCENE_SENSOR_H

// The probes of the tile collision queries and of path-grip movement, and
// the modes and directions they are asked in (script constants of the same
// names and values).

#include <Engine/Includes/Standard.h>

// Which way an entity's gravity points, and whether tiles stop it at all
// (Entity::TileCollisions).
enum {
    TILECOLLISION_NONE = 0,
    TILECOLLISION_DOWN = 1,
    TILECOLLISION_UP = 2, // upside down: lands on roofs
};

// The surface an entity stands on (Entity::CollisionMode); an angle of
// mode x 64 is that surface lying flat.
enum {
    CMODE_FLOOR = 0,
    CMODE_LWALL = 1, // the left side of a wall: feet point right
    CMODE_ROOF = 2,
    CMODE_RWALL = 3, // the right side of a wall: feet point left
};

enum {
    SensorDirection_Down = 0,
    SensorDirection_Right = 1,
    SensorDirection_Up = 2,
    SensorDirection_Left = 3,
};

// A line probe, in and out: on entry Angle is the angle to compare against;
// a hit writes all four.
struct Sensor {
    int X = 0;
    int Y = 0;
    int Collided = 0;
    int Angle = 0; // 0-255
};

// One point of path-grip movement, in pixels.
struct CollisionSensor {
    float X = 0.0f;
    float Y = 0.0f;
    int Collided = 0;
    int Angle = 0; // 0-255
};

#endif /* ENGINE_SCENE_SENSOR_H */
