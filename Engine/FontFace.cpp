// Font faces (no rasteriser: no font gives a sprite) and the glyph box
// packer that a font back end would lay its sheet out with.
#include <Engine/FontFace.h>

#include <Engine/Diagnostics/Memory.h>

#include <new>
#include <vector>

// Lays glyph rectangles out on a sheet by splitting its free space into a binary tree. PackBoxes
// has PlaceAll try one sheet size with a new tree: for each box in array order, FindNode looks for
// a free leaf and InsertNode writes that leaf's corner into the box and splits what remains. When
// a box finds no place, the sheet grows and placing starts over from the first box.
ISprite* FontFace::SpriteFromFont(Stream* stream, int pixelSize, const char* name) {
    return NULL;
}

FT_PackageNode* FindNode(FT_PackageNode* node, int width, int height) {
    if (node->Split) {
        // Left is the strip beside the placed glyph, so a row is tried before the space below it.
        FT_PackageNode* found = FindNode(node->Left, width, height);
        return found ? found : FindNode(node->Right, width, height);
    }
    if (node->Box && node->Box->Width >= width && node->Box->Height >= height)
        return node;
    return NULL;
}

static FT_PackageNode* NewLeaf(int32 x, int32 y, int32 width, int32 height) {
    FT_PackageNode* leaf = new (std::nothrow) FT_PackageNode;
    if (!leaf)
        return NULL;
    leaf->Box = new (std::nothrow) FT_GlyphBox{-1, x, y, width, height};
    if (!leaf->Box) {
        delete leaf;
        return NULL;
    }
    return leaf;
}

static void DeleteTree(FT_PackageNode* root) {
    // An explicit stack instead of recursion, since each placed box can make the tree one level
    // deeper.
    std::vector<FT_PackageNode*> pending{root};
    while (!pending.empty()) {
        FT_PackageNode* node = pending.back();
        pending.pop_back();
        if (node->Split) {
            pending.push_back(node->Left);
            pending.push_back(node->Right);
        }
        else
            delete node->Box;
        delete node;
    }
}

bool InsertNode(FT_PackageNode* node, FT_GlyphBox* box, int width, int height) {
    FT_GlyphBox* free = node->Box;
    // A 10 x 12 glyph takes 11 x 13 of a 64 x 64 leaf at (0, 0): the right leaf is 53 x 13 at (11,
    // 0), the one below 64 x 51 at (0, 13).
    FT_PackageNode* right = NewLeaf(free->X + width, free->Y, free->Width - width, height);
    FT_PackageNode* below = NewLeaf(free->X, free->Y + height, free->Width, free->Height - height);
    if (!right || !below) {
        if (right)
            DeleteTree(right);
        if (below)
            DeleteTree(below);
        return false;
    }
    node->Split = true;
    node->Left = right;
    node->Right = below;
    box->X = free->X;
    box->Y = free->Y;
    node->Box = box;
    delete free;
    return true;
}

// Places every box on a width x height sheet; false when one does not fit
// (or memory runs out).
static bool PlaceAll(FT_GlyphBox* boxes, int count, int width, int height) {
    FT_PackageNode* root = NewLeaf(0, 0, width, height);
    if (!root)
        return false;
    bool placed = true;
    for (int i = 0; i < count && placed; i++) {
        FT_GlyphBox* box = &boxes[i];
        if (box->Width <= 0 || box->Height <= 0)
            continue;
        // The search leaves out the margin, so a glyph may end flush with the sheet's edge. The
        // leaf beside it then has width -1, which no box placed here can match.
        FT_PackageNode* leaf = FindNode(root, box->Width, box->Height);
        placed = leaf && InsertNode(leaf, box, box->Width + 1, box->Height + 1);
    }
    DeleteTree(root);
    return placed;
}

FT_PackageSize* PackBoxes(FT_GlyphBox* boxes, int count, int width, int height) {
    // In 64 bits, so that doubling a side cannot overflow before the limit
    // check sees it.
    int64 sheetWidth = width;
    int64 sheetHeight = height;
    bool growHeight = true;
    while (!PlaceAll(boxes, count, (int)sheetWidth, (int)sheetHeight)) {
        if (growHeight)
            sheetHeight *= 2;
        else
            sheetWidth *= 2;
        growHeight = !growHeight;
        // Doubling never makes a zero or negative side positive, so such a sheet has to end the
        // loop here.
        if (sheetWidth <= 0 || sheetHeight <= 0 || (sheetWidth > 65535 && sheetHeight > 65535) ||
            sheetWidth > INT32_MAX || sheetHeight > INT32_MAX) {
            printf("package too big: %d x %d\n", (int)sheetWidth, (int)sheetHeight);
            return NULL;
        }
    }
    FT_PackageSize* size = (FT_PackageSize*)Memory::Malloc(sizeof(FT_PackageSize));
    if (size) {
        size->Width = (int32)sheetWidth;
        size->Height = (int32)sheetHeight;
    }
    return size;
}
