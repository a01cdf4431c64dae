#include "OpOperationIndex.h"

#include <iterator>

#include "OXParameterOperationGuids.h"

namespace {

// The operation GUIDs by the numbers the first version of "Op" saved.
constexpr OXGUID OperationsByIndex[] = {
    OXOP_SQUARE_ROOT,               // 0 "Square Root"
    OXOP_SINE,                      // 1 "Sine"
    OXGUID(0x48DDEA00, 0xFED405A0), // 2, unregistered
    OXOP_GET_CURVE_POINT,           // 3 "Get Curve Point"
    OXGUID(0x5080D0F5, 0x0F54D081), // 4, unregistered
    OXOP_COSINE,                    // 5 "Cosine"
    OXOP_TANGENT,                   // 6 "Tangent"
    OXOP_ARC_TANGENT_2,             // 7 "Arc Tangent 2"
    OXOP_ADDITION,                  // 8 "Addition"
    OXOP_SUBTRACTION,               // 9 "Subtraction"
    OXOP_MULTIPLICATION,            // 10 "Multiplication"
    OXOP_SPHERIC_TO_CARTESIAN,      // 11 "Spheric To Cartesian"
    OXOP_DIVISION,                  // 12 "Division"
    OXOP_INFERIOR,                  // 13 "Inferior"
    OXOP_INFERIOR_OR_EQUAL,         // 14 "Inferior or Equal"
    OXOP_MAX,                       // 15 "Max"
    OXOP_MIN,                       // 16 "Min"
    OXOP_EQUAL,                     // 17 "Equal"
    OXOP_NOT_EQUAL,                 // 18 "Not Equal"
    OXOP_CONVERT,                   // 19 "Convert"
    OXOP_RANDOM,                    // 20 "Random"
    OXOP_AND,                       // 21 "And"
    OXOP_OR,                        // 22 "Or"
    OXOP_XOR,                       // 23 "Xor"
    OXOP_NOT,                       // 24 "Not"
    OXOP_INVERSE,                   // 25 "Inverse"
    OXOP_GET_NAME,                  // 26 "Get Name"
    OXOP_GET_ID,                    // 27 "Get ID"
    OXGUID(0x78D43C3A, 0x027D7A26), // 28, unregistered
    OXGUID(0x55986F7F, 0x0B6E1E63), // 29, unregistered
    OXOP_GET_OBJECT_BY_NAME,        // 30 "Get Object By Name"
    OXOP_GET_GEOMETRIC_CENTER,      // 31 "Get Geometric Center"
    OXOP_GET_BOUNDING_BOX,          // 32 "Get Bounding Box"
    OXOP_GET_DIFFUSE_COLOR,         // 33 "Get Diffuse Color"
    OXOP_GET_AMBIENT_COLOR,         // 34 "Get Ambient Color"
    OXOP_GET_SPECULAR_COLOR,        // 35 "Get Specular Color"
    OXOP_GET_EMISSIVE_COLOR,        // 36 "Get Emissive Color"
    OXOP_GET_TEXTURE,               // 37 "Get Texture"
    OXOP_GET_WIDTH,                 // 38 "Get Width"
    OXOP_GET_HEIGHT,                // 39 "Get Height"
    OXOP_GET_SLOT_COUNT,            // 40 "Get Slot Count"
    OXOP_GET_MATERIAL,              // 41 "Get Material"
    OXOP_GET_PARENT,                // 42 "Get Parent"
    OXOP_GET_CHILDREN,              // 43 "Get Children"
    OXOP_GET_REFERENTIEL_PLACE,     // 44 "Get Referentiel Place"
    OXOP_GET_DISTANCE,              // 45 "Get Distance"
    OXOP_IS_COLLISION,              // 46 "Is Collision"
    OXOP_GET_WORLD_MATRIX,          // 47 "Get World Matrix"
    OXOP_GET_LOCAL_MATRIX,          // 48 "Get Local Matrix"
    OXGUID(0x034551D5, 0x15105F0F), // 49, unregistered
    OXOP_GET_TARGET,                // 50 "Get Target"
    OXOP_PICK_OBJECT,               // 51 "Pick Object"
    OXOP_GET_RANGE,                 // 52 "Get Range"
    OXOP_GET_FIELD_OF_VIEW,         // 53 "Get Field Of View"
    OXGUID(0x0A8B18B0, 0x526134F9), // 54, unregistered
    OXGUID(0x21C00E02, 0x300E4C17), // 55, unregistered
    OXGUID(0x6D226024, 0x4E591AD8), // 56, unregistered
    OXGUID(0x51720DDB, 0x4B2B0FC8), // 57, unregistered
    OXOP_GET_CHARACTER,             // 58 "Get Character"
    OXOP_GET_ANIMATION,             // 59 "Get Animation"
    OXOP_GET_ROOT,                  // 60 "Get Root"
    OXOP_GET_BODYPARTS,             // 61 "Get BodyParts"
    OXOP_GET_KINEMATIC_CHAIN,       // 62 "Get Kinematic Chain"
    OXOP_GET_LENGTH,                // 63 "Get Length"
    OXOP_GET_CURVE_POSITION,        // 64 "Get Curve Position"
    OXOP_GET_CURVE_TANGENT,         // 65 "Get Curve Tangent"
    OXGUID(0x1C7F1A75, 0x7BCC3C4E), // 66, unregistered
    OXOP_GET_IN_TANGENT,            // 67 "Get In Tangent"
    OXOP_GET_IN_TANGENT,            // 68 "Get In Tangent"
    OXGUID(0x73CD6989, 0x41D46C0D), // 69, unregistered
    OXGUID(0x06FA39D7, 0x4FE25C7D), // 70, unregistered
    OXGUID(0x0FC659D5, 0x00B33208), // 71, unregistered
    OXGUID(0x62E22F4C, 0x7BA11C6B), // 72, unregistered
    OXGUID(0x78A0607D, 0x42AA3182), // 73, unregistered
    OXGUID(0x6A225869, 0x02A151AC), // 74, unregistered
    OXOP_GET_GROUP_TYPE,            // 75 "Get Group Type"
    OXOP_GET_X,                     // 76 "Get X"
    OXOP_GET_Y,                     // 77 "Get Y"
    OXOP_GET_Z,                     // 78 "Get Z"
    OXOP_GET_TEXT,                  // 79 "Get Text"
    OXOP_GET_SIZE,                  // 80 "Get Size"
    OXOP_GET_TYPE,                  // 81 "Get Type"
    OXOP_GET_COLOR,                 // 82 "Get Color"
    OXGUID(0x57FB4AC0, 0x44BA29C1), // 83, unregistered
    OXOP_GET_SAMPLING_RATE,         // 84 "Get Sampling Rate"
    OXOP_GET_GAIN,                  // 85 "Get Gain"
    OXOP_GET_POSITION,              // 86 "Get Position"
    OXOP_GET_MATRIX,                // 87 "Get Matrix"
    OXGUID(0x48C20DEF, 0xFECD00A0), // 88, unregistered
    OXGUID(0x48C20DEE, 0xFEC200AD), // 89, unregistered
    OXGUID(0x48C20DED, 0xFEC20DA0), // 90, unregistered
    OXOP_GET_DIR,                   // 91 "Get Dir"
    OXOP_GET_UP,                    // 92 "Get Up"
    OXOP_GET_RIGHT,                 // 93 "Get Right"
    OXOP_GET_ELEMENT,               // 94 "Get Element"
    OXOP_GET_RADIUS,                // 95 "Get Radius"
    OXOP_GET_COUNT,                 // 96 "Get Count"
    OXOP_CROSS_PRODUCT,             // 97 "Cross Product"
    OXOP_DOT_PRODUCT,               // 98 "Dot Product"
    OXGUID(0x06EA0201, 0x680E3A62), // 99 "Get Mouse Position", the input manager's
    OXGUID(0x53C51ABE, 0x0EBA68DE), // 100 "Get Mouse X", the input manager's
    OXGUID(0x27AF3C9F, 0x0DBC4EB3), // 101 "Get Mouse Y", the input manager's
    OXOP_SUPERIOR,                  // 102 "Superior"
    OXOP_SUPERIOR_OR_EQUAL,         // 103 "Superior or Equal"
    OXOP_IS_DERIVED_FROM,           // 104 "Is Derived From"
    OXOP_IS_VISIBLE,                // 105 "Is Visible"
    OXOP_OPPOSITE,                  // 106 "Opposite"
    OXOP_SET_RED,                   // 107 "Set Red"
    OXOP_SET_GREEN,                 // 108 "Set Green"
    OXOP_SET_BLUE,                  // 109 "Set Blue"
    OXOP_SET_ALPHA,                 // 110 "Set Alpha"
    OXOP_RAINBOW_COLOR,             // 111 "Rainbow Color"
    OXOP_GET_ANGLE,                 // 112 "Get Angle"
    OXOP_NORMALIZE,                 // 113 "Normalize"
    OXOP_REFLECT,                   // 114 "Reflect"
    OXOP_ABSOLUTE_VALUE,            // 115 "Absolute Value"
    OXOP_IS_IN,                     // 116 "Is In"
    OXOP_GET_CURRENT,               // 117 "Get Current"
    OXOP_GET_MAGNITUDE,             // 118 "Get Magnitude"
    OXGUID(0x0CD9471A, 0x52D93818), // 119, unregistered
    OXGUID(0x06B94737, 0x20D32C21), // 120, unregistered
    OXOP_GET_SCALE,                 // 121 "Get Scale"
    OXOP_GET_BODYPART,              // 122 "Get BodyPart"
    OXOP_CONTAIN_STRING,            // 123 "Contain String"
    OXOP_GET_SCRIPT_COUNT,          // 124 "Get Script Count"
    OXOP_GET_SCRIPT,                // 125 "Get Script"
    OXOP_IS_CHILD_OF,               // 126 "Is Child Of"
    OXOP_IS_BODY_PART_OF,           // 127 "Is Body Part Of"
    OXOP_TRANSFORM,                 // 128 "Transform"
    OXOP_TRANSFORM_VECTOR,          // 129 "Transform Vector"
    OXOP_INVERSE_TRANSFORM,         // 130 "Inverse Transform"
    OXOP_INVERSE_TRANSFORM_VECTOR,  // 131 "Inverse Transform Vector"
    OXOP_DYNAMIC_CAST,              // 132 "Dynamic Cast"
};
static_assert(std::size(OperationsByIndex) == 133, "the first version numbered 133 operations");

} // namespace

OXGUID OpOperationOfIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(OperationsByIndex)))
        return OXGUID();
    return OperationsByIndex[index];
}
