// The console command "menu3d": creates, moves, animates and removes the
// 3-D menu elements (tavoMenu3D.h).
//
//   menu3d add name [spec]                   a new top-level element
//   menu3d addChild parent name [spec]       a new child of parent
//   menu3d remove name | *                   an element (with its subtree), or all
//   menu3d setCBinding name n
//   menu3d setRootOffset name x y z          also the current offset
//   menu3d setRotateInPlace name bool
//   menu3d setLocalOffset name x y z         current offset = root offset + (x, y, z)
//   menu3d setRootScale name x y z           also the current scale
//   menu3d setRootRot name x y z             degrees; also the current rotation
//   menu3d setFixedTransform name x y z [a b c]
//   menu3d setVisible name [bool]            true when not given
//   menu3d animate name anim [mode [channel [speed]]]   elements with an instance only
//   menu3d addAnimScript name script [speed [start]]
//   menu3d removeAnimScript name script | *
//
// A name that finds no element does nothing; a line with fewer than three
// words does nothing.

#include <cstring>

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"

namespace {

enum SubCommand : int32_t {
    kAdd, kAddChild, kRemove, kSetCBinding, kSetRootOffset, kSetRotateInPlace, kSetLocalOffset,
    kSetRootScale, kSetRootRot, kSetFixedTransform, kSetVisible, kAnimate, kAddAnimScript,
    kRemoveAnimScript,
};

const CKeywordTable& subCommands() {
    static const CKeywordTable table(
        {{"add", kAdd}, {"addChild", kAddChild}, {"remove", kRemove}, {"setCBinding", kSetCBinding},
         {"setRootOffset", kSetRootOffset}, {"setRotateInPlace", kSetRotateInPlace},
         {"setLocalOffset", kSetLocalOffset}, {"setRootScale", kSetRootScale}, {"setRootRot", kSetRootRot},
         {"setFixedTransform", kSetFixedTransform}, {"setVisible", kSetVisible}, {"animate", kAnimate},
         {"addAnimScript", kAddAnimScript}, {"removeAnimScript", kRemoveAnimScript}},
        -1);
    return table;
}

const CKeywordTable& specKeywords() {
    static const CKeywordTable table({{"model:", 0}, {"material:", 1}, {"cbinding:", 2}}, -1);
    return table;
}

constexpr const char* kUsage = "ccmd.menu3d";

std::unique_ptr<CMenu3DElement> newElement(const char* name, const CConsoleArgs& args, int from) {
    auto element = std::make_unique<CMenu3DElement>();
    element->name = name;
    for (int i = from; i + 1 < args.tokenCount; i += 2) {
        const char* value = args.Arg(i + 1);
        switch (specKeywords().ValueOfName(args.Arg(i))) {
            case 0: {
                CModel* model = getModelByString(value);
                if (model == nullptr) break;
                // A second "model:" replaces the first, instance and all.
                delete element->instance;
                element->instance = nullptr;
                element->model = model;
                if (model->HasSkeleton()) element->instance = createPresentationInstance(model, 0);
                break;
            }
            case 1:
                if (CMaterial* material = getMaterial(value)) element->materials.push_back(material);
                break;
            case 2:
                element->controllerBinding = args.ArgInt(i + 1);
                break;
            default:
                args.UnknownArg(i, kUsage);
                break;
        }
    }
    return element;
}

Vec3 vecArgs(const CConsoleArgs& args, int from) {
    return {args.ArgFloat(from), args.ArgFloat(from + 1), args.ArgFloat(from + 2)};
}

void reportExists(const char* name) {
    consoleDebugLogf("menu3d - element '%s' already exists", name);
}

void menu3dCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(3)) return;
    const int32_t sub = subCommands().ValueOfName(args.Arg(1));
    const char* name = args.Arg(2);
    switch (sub) {
        case kAdd:
            if (findMenu3DElement(name) != nullptr) {
                reportExists(name);
                return;
            }
            menu3dElements()[name] = newElement(name, args, 3);
            return;
        case kAddChild: {
            if (!args.HasArgs(4)) return;
            const char* childName = args.Arg(3);
            if (findMenu3DElement(childName) != nullptr) {
                reportExists(childName);
                return;
            }
            if (CMenu3DElement* parent = findMenu3DElement(name))
                parent->children.push_back(newElement(childName, args, 4));
            return;
        }
        case kRemove:
            if (std::strcmp(name, "*") == 0)
                removeAllMenu3DElements();
            else
                removeMenu3DElement(findMenu3DElement(name));
            return;
        case -1:
            args.UnknownArg(1, kUsage);
            return;
        default:
            break;
    }

    CMenu3DElement* element = findMenu3DElement(name);
    if (element == nullptr) return;
    switch (sub) {
        case kSetCBinding:
            if (args.HasArgs(4)) element->controllerBinding = args.ArgInt(3);
            break;
        case kSetRootOffset:
            if (args.HasArgs(6)) element->rootOffset = element->offset = vecArgs(args, 3);
            break;
        case kSetRotateInPlace:
            if (args.HasArgs(4)) element->rotateInPlace = args.ArgBool(3);
            break;
        case kSetLocalOffset:
            if (args.HasArgs(6)) element->offset = element->rootOffset + vecArgs(args, 3);
            break;
        case kSetRootScale:
            if (args.HasArgs(6)) element->rootScale = element->scale = vecArgs(args, 3);
            break;
        case kSetRootRot:
            if (args.HasArgs(6)) element->rootRotation = element->rotation = vecArgs(args, 3);
            break;
        case kSetFixedTransform:
            if (args.HasArgs(6)) {
                Matrix4 m = matIdentity();
                if (args.HasArgs(9)) matrixRotateEulerXZY(m, args.ArgFloat(6), args.ArgFloat(7), args.ArgFloat(8));
                matSetTranslation(m, vecArgs(args, 3));
                element->fixedTransform    = m;
                element->fixedTransformSet = true;
            }
            break;
        case kSetVisible:
            element->visible = args.HasArgs(4) ? args.ArgBool(3) : true;
            break;
        case kAnimate:
            if (args.HasArgs(4) && element->instance != nullptr) {
                const int mode    = args.HasArgs(5) ? parsePlayMode(args.Arg(4)) : 0;
                const int channel = args.HasArgs(6) ? args.ArgInt(5) : 0;
                const float speed = args.HasArgs(7) ? args.ArgFloat(6) : 1.0f;
                element->instance->PlayAnimByName(args.Arg(3), mode, channel);
                if (AnimChannel* c = element->instance->Channel(channel)) c->speed = speed;
            }
            break;
        case kAddAnimScript:
            if (args.HasArgs(4)) {
                const float speed = args.HasArgs(5) ? args.ArgFloat(4) : 1.0f;
                const float start = args.HasArgs(6) ? args.ArgFloat(5) : 0.0f;
                startAnimScript(args.Arg(3), speed, start, element->scripts, element);
            }
            break;
        case kRemoveAnimScript:
            if (args.HasArgs(4)) {
                const char* script = args.Arg(3);
                const bool all = std::strcmp(script, "*") == 0;
                auto& list = element->scripts;
                for (size_t i = 0; i < list.size();) {
                    if (all || list[i]->name == script) {
                        destroyAnimScript(list[i]);
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    } else {
                        ++i;
                    }
                }
            }
            break;
        default:
            break;
    }
}

CFunctionCommand  g_menu3dRegCommand(menu3dCommand, false);
CConsoleRegistrar g_menu3dReg(g_menu3dRegCommand, "menu3d",
                              "menu3d add|addChild|remove|setCBinding|setRootOffset|setRotateInPlace|"
                              "setLocalOffset|setRootScale|setRootRot|setFixedTransform|setVisible|animate|"
                              "addAnimScript|removeAnimScript name ...: 3-D menu elements");

}  // namespace
