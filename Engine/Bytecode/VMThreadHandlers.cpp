// The instructions too large to inline into the executor: literals of
// arrays and maps, globals and module locals, properties and elements,
// printing, switches, class, enumeration and namespace declarations, and
// with loops. Each works on the written-back thread state.

#include <Engine/Bytecode/VMThread.h>

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Bytecode/WithLoop.h>
#include <Engine/Diagnostics/Log.h>

// ---------------------------------------------------------------- properties

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields, PropertyGetFn getter) {
    // Looks in the class, then in its ancestors, and writes the result over the receiver in the
    // top slot. The bound of 256 steps ends the walk even if the parents form a loop. The lock is
    // taken afresh for each class and released before the error is raised.
    for (int depth = 0; depth < 256; depth++) {
        if (!ScriptManager::Lock())
            return false;
        VMValue value;
        // The order is fields, methods, then the hook, all before the parent, so a subclass's
        // member hides an inherited one. With checkFields false, the fields of the ancestors are
        // skipped as well.
        if (checkFields && klass->Fields->GetIfExists(hash, &value)) {
            // A field may be linked, meaning it points at an integer or decimal stored elsewhere,
            // so it is delinked before it reaches the stack.
            StackTop[-1] = ScriptManager::DelinkValue(value);
            ScriptManager::Unlock();
            return true;
        }
        if (klass->Methods->GetIfExists(hash, &value)) {
            StackTop[-1] = value;
            ScriptManager::Unlock();
            return true;
        }
        if (getter && getter(object, hash, &value, ID)) {
            StackTop[-1] = value;
            ScriptManager::Unlock();
            return true;
        }
        ObjClass* parent = ScriptManager::GetClassParent(klass);
        ScriptManager::Unlock();
        if (!parent)
            break;
        // From here on the parent class stands in as the object too, so its hook is called with
        // the class and not with the original receiver.
        object = (Obj*)parent;
        klass = parent;
        getter = parent->PropertyGet;
    }
    ThrowRuntimeError(false, "Undefined property %s.", GetVariableOrMethodName(hash));
    // The receiver's slot becomes null, so the depth is the same as after a successful read.
    StackTop[-1] = NULL_VAL;
    return false;
}

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields) {
    return GetProperty(object, klass, hash, checkFields, klass->PropertyGet);
}

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32 hash) {
    return GetProperty(object, klass, hash, true, klass->PropertyGet);
}

// Makes the same walk as GetProperty but touches neither the stack nor the error report. The hook
// gets NULL for its value pointer because just the answer is wanted.
bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields, PropertyGetFn getter) {
    for (int depth = 0; depth < 256; depth++) {
        if (!ScriptManager::Lock())
            return false;
        bool found = (checkFields && klass->Fields->Exists(hash)) || klass->Methods->Exists(hash) ||
                     (getter && getter(object, hash, NULL, ID));
        ObjClass* parent = found ? NULL : ScriptManager::GetClassParent(klass);
        ScriptManager::Unlock();
        if (found)
            return true;
        if (!parent)
            return false;
        object = (Obj*)parent;
        klass = parent;
        getter = parent->PropertyGet;
    }
    return false;
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields) {
    return HasProperty(object, klass, hash, checkFields, klass->PropertyGet);
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32 hash) {
    return HasProperty(object, klass, hash, true, klass->PropertyGet);
}

// A linked entry is written through to the variable it points at. Putting the value in the table
// instead would replace the link and cut the script off from that variable. Returns false when the
// value could not be converted.
bool VMThread::SetProperty(HashMap<VMValue>* fields, uint32 hash, VMValue existing, VMValue value) {
    if (IS_LINKED(existing))
        return StoreLinked(existing, value);
    fields->Put(hash, value);
    return true;
}

// Writes through a link after converting to the type of its target. If the conversion fails, or
// the value is no link, the target keeps its old content and the result is false.
bool VMThread::StoreLinked(VMValue existing, VMValue value) {
    if (IS_LINKED_INTEGER(existing)) {
        VMValue converted = value;
        if (!ScriptManager::DoIntegerConversion(converted, ID))
            return false;
        *existing.as.LinkedInteger = AS_INTEGER(converted);
        return true;
    }
    if (IS_LINKED_DECIMAL(existing)) {
        VMValue converted = value;
        if (!ScriptManager::DoDecimalConversion(converted, ID))
            return false;
        *existing.as.LinkedDecimal = AS_DECIMAL(converted);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- classes

bool VMThread::DoClassExtension(VMValue added, VMValue existing, bool clear) {
    // Merges the methods and fields of one class into another; on a shared name the added class
    // wins. Both values must already be known to be classes, as the casts do not check.
    ObjClass* source = AS_CLASS(added);
    ObjClass* target = AS_CLASS(existing);
    // Merging a class into itself with clear set would empty it, since both names would mean the
    // same tables.
    if (source == target)
        return true;
    source->Methods->WithAll([target](uint32 key, VMValue value) { target->Methods->Put(key, value); });
    // Clearing must follow the copy. OpDefineGlobal asks for it; OpUseNamespace does not, because
    // the namespace still holds its class.
    if (clear)
        source->Methods->Clear();
    source->Fields->WithAll([target](uint32 key, VMValue value) { target->Fields->Put(key, value); });
    if (clear)
        source->Fields->Clear();
    return true;
}

// ---------------------------------------------------------------- instruction helpers
//
// Each runs on written-back state: StackTop is the stack top, and the
// active frame's IP is just past the instruction's operands.

void VMThread::RaiseMissingHandler(uint8 op) {
    ThrowRuntimeError(false, "Unknown opcode %d.", (int)op);
}

// Replaces the top count values with one array, the deepest value becoming element 0. Pushing 5,
// 6, 7 and running this with 3 gives [5, 6, 7]. A count of 0 gives an empty array.
void VMThread::OpNewArray(uint32 count) {
    if (!ScriptManager::Lock())
        return;
    // Tested before any pointer is formed, since StackTop - count could otherwise point below the
    // stack.
    if ((size_t)(StackTop - Stack) < count) {
        ThrowRuntimeError(true, "Stack underflow!");
        ScriptManager::Unlock();
        return;
    }
    ObjArray* array = NewArray(count);
    // The elements stay on the stack until the array holds them, so they remain reachable through
    // it while the array is made.
    VMValue* first = StackTop - count;
    array->Values->assign(first, StackTop);
    // Elements in the array's own block were counted with it.
    if (!array->Values->get_allocator().RoomInUse)
        GarbageCollector::CountBlock((size_t)count * sizeof(VMValue));
    StackTop = first;
    Push(OBJECT_VAL(array));
    ScriptManager::Unlock();
}

void VMThread::OpNewMap(uint32 count) {
    if (!ScriptManager::Lock())
        return;
    // The count is widened before doubling. In 32 bits a count of 0x80000000 doubled would wrap to
    // 0 and pass the test.
    if ((size_t)(StackTop - Stack) < (size_t)count * 2) {
        ThrowRuntimeError(true, "Stack underflow!");
        ScriptManager::Unlock();
        return;
    }
    ObjMap* map = NewMap();
    // Pairs lie as key, value, key, value. For two pairs, first[0] and first[2] are the keys,
    // first[1] and first[3] their values.
    VMValue* first = StackTop - (size_t)count * 2;
    for (uint32 i = 0; i < count; i++) {
        VMValue key = first[i * 2];
        if (!IS_STRING(key)) {
            ThrowRuntimeError(false, "Cannot use a key of type %s in a map.", GetValueTypeString(key));
            // A bad key drops just its own pair. The rest are still stored and one map is still
            // pushed.
            continue;
        }
        MapImpl::Put(map, AS_STRING(key), first[i * 2 + 1]);
    }
    StackTop = first;
    Push(OBJECT_VAL(map));
    ScriptManager::Unlock();
}

// Globals are searched before constants, so a global hides a constant of the same name. The found
// flag is needed because null is also a legal stored value.
VMValue VMThread::GetGlobalOrConstant(uint32 hash, bool* found) {
    VMValue value;
    *found = true;
    if (ScriptManager::Globals && ScriptManager::Globals->GetIfExists(hash, &value))
        return ScriptManager::DelinkValue(value);
    if (ScriptManager::Constants && ScriptManager::Constants->GetIfExists(hash, &value))
        return ScriptManager::DelinkValue(value);
    *found = false;
    return NULL_VAL;
}

void VMThread::OpGetGlobal(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    bool found;
    VMValue value = GetGlobalOrConstant(hash, &found);
    if (!found)
        ThrowRuntimeError(false, "Variable %s does not exist.", GetVariableOrMethodName(hash));
    // An unknown variable pushes null after the error, so the expression using it still finds an
    // operand.
    Push(value);
    ScriptManager::Unlock();
}

// Assigns to an existing global and leaves the value on the stack as the result of the assignment.
// It does not create variables; that is the work of OpDefineGlobal.
void VMThread::OpSetGlobal(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    VMValue value = Peek(0);
    VMValue existing;
    if (!ScriptManager::Globals->GetIfExists(hash, &existing)) {
        // The constant table is consulted just to choose the message, as the assignment is refused
        // either way.
        if (ScriptManager::Constants->Exists(hash))
            ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
        else
            ThrowRuntimeError(false, "Global variable %s does not exist.", GetVariableOrMethodName(hash));
    }
    else if (IS_LINKED_INTEGER(existing)) {
        // Null from the cast means the value does not fit the linked type, and the linked variable
        // then keeps its content.
        VMValue converted = ScriptManager::CastValueAsInteger(value);
        if (IS_NULL(converted))
            ThrowRuntimeError(false, "Expected value to be of type %s instead of %s.", GetTypeString(VAL_INTEGER),
                GetValueTypeString(value));
        else
            *existing.as.LinkedInteger = AS_INTEGER(converted);
    }
    else if (IS_LINKED_DECIMAL(existing)) {
        VMValue converted = ScriptManager::CastValueAsDecimal(value);
        if (IS_NULL(converted))
            ThrowRuntimeError(false, "Expected value to be of type %s instead of %s.", GetTypeString(VAL_DECIMAL),
                GetValueTypeString(value));
        else
            *existing.as.LinkedDecimal = AS_DECIMAL(converted);
    }
    else
        ScriptManager::Globals->Put(hash, value);
    ScriptManager::Unlock();
}

// Declares a global and consumes the value. A name already in Globals is replaced, except that a
// class declared again is merged into the existing one. A constant cannot be redefined, though a
// constant class can be extended in the same way.
void VMThread::OpDefineGlobal(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    VMValue value = Peek(0);
    VMValue existing;
    if (ScriptManager::Globals->GetIfExists(hash, &existing)) {
        // Merging keeps the existing class object, so whatever already refers to it sees the added
        // members. The newly declared object is emptied and not stored.
        if (IS_CLASS(value) && IS_CLASS(existing))
            DoClassExtension(value, existing, true);
        else
            ScriptManager::Globals->Put(hash, value);
    }
    else if (ScriptManager::Constants->GetIfExists(hash, &existing)) {
        if (IS_CLASS(value) && IS_CLASS(existing))
            DoClassExtension(value, existing, true);
        else
            ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
    }
    else
        ScriptManager::Globals->Put(hash, value);
    // The value leaves the stack after the tables are updated, so it stays reachable until then.
    Pop();
    ScriptManager::Unlock();
}

void VMThread::OpGetModuleLocal(CallFrame* frame, uint16 index) {
    if (!ScriptManager::Lock())
        return;
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : NULL;
    // A frame without a module, or an index past the end, reads as null. With three locals, 0 to 2
    // are valid and 3 gives null.
    Push(locals && index < locals->size() ? (*locals)[index] : NULL_VAL);
    ScriptManager::Unlock();
}

void VMThread::OpSetModuleLocal(CallFrame* frame, uint16 index) {
    if (!ScriptManager::Lock())
        return;
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : NULL;
    // An index past the end drops the write without an error. The value stays on the stack in both
    // cases, as the result of the assignment.
    if (locals && index < locals->size())
        (*locals)[index] = Peek(0);
    ScriptManager::Unlock();
}

// Locals have no stored names: a variable's index is its place in the order of definition, the
// first being 0. Running definitions in another order would make the indices in the code point at
// the wrong variables.
void VMThread::OpDefineModuleLocal(CallFrame* frame) {
    if (!ScriptManager::Lock())
        return;
    VMValue value = Pop();
    if (frame->Module && frame->Module->Locals)
        frame->Module->Locals->push_back(value);
    ScriptManager::Unlock();
}

// Replaces the receiver on top of the stack with the property's value, so the depth does not
// change.
void VMThread::OpGetProperty(uint32 hash) {
    VMValue receiver = Peek(0);
    if (!IS_OBJECT(receiver)) {
        ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
            GetValueTypeString(receiver));
        StackTop[-1] = NULL_VAL;
        return;
    }
    Obj* object = AS_OBJECT(receiver);
    switch (object->Type) {
    case OBJ_INSTANCE: {
        ObjInstance* instance = (ObjInstance*)object;
        VMValue value;
        if (!ScriptManager::Lock())
            return;
        // The instance's own fields come first, so they hide methods of the same name.
        bool own = InstanceFields::Get(instance, hash, &value);
        ScriptManager::Unlock();
        if (own) {
            StackTop[-1] = ScriptManager::DelinkValue(value);
            return;
        }
        // checkFields is false: the own fields were just searched, and the class's fields are not
        // read through an instance. The first hook is the instance's own, which may differ from
        // its class's.
        if (!GetProperty(object, object->Class, hash, false, instance->PropertyGet))
            ThrowRuntimeError(false, "Could not find %s in instance!", GetVariableOrMethodName(hash));
        return;
    }
    case OBJ_CLASS:
        if (!GetProperty(object, (ObjClass*)object, hash))
            ThrowRuntimeError(false, "Could not find %s in class!", GetVariableOrMethodName(hash));
        return;
    case OBJ_NAMESPACE:
    case OBJ_ENUM: {
        // An enumeration's members are read like a namespace's fields;
        // without this no script could read `Color.Red`.
        VMValue value;
        if (!ScriptManager::Lock())
            return;
        // Namespaces and enumerations are separate types that each have a Fields table, so the
        // cast must follow the object's type.
        HashMap<VMValue>* fields =
            object->Type == OBJ_NAMESPACE ? ((ObjNamespace*)object)->Fields : ((ObjEnum*)object)->Fields;
        bool found = fields->GetIfExists(hash, &value);
        ScriptManager::Unlock();
        if (found)
            StackTop[-1] = ScriptManager::DelinkValue(value);
        else {
            ThrowRuntimeError(false, object->Type == OBJ_NAMESPACE ? "Could not find %s in namespace!"
                                                                   : "Could not find %s in enumeration!",
                GetVariableOrMethodName(hash));
            StackTop[-1] = NULL_VAL;
        }
        return;
    }
    default:
        // Arrays, strings and other built-in kinds find their members through the class attached
        // to them. A kind without one has no properties.
        if (object->Class) {
            if (!GetProperty(object, object->Class, hash))
                ThrowRuntimeError(false, "Could not find %s in object!", GetVariableOrMethodName(hash));
            return;
        }
        ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
            GetValueTypeString(receiver));
        StackTop[-1] = NULL_VAL;
        return;
    }
}

// Takes the receiver and, above it, the value, and leaves one result: the value if it was stored,
// null if not. That lets assignments be chained.
void VMThread::OpSetProperty(uint32 hash) {
    VMValue value = Peek(0);
    VMValue receiver = Peek(1);
    // Instances go their own way because their fields live in slots and not in a hash table.
    if (IS_INSTANCE(receiver)) {
        SetInstanceProperty(AS_INSTANCE(receiver), hash, value);
        return;
    }
    // A null table after the switch means the write is refused; refusal then holds a more exact
    // reason if there is one.
    HashMap<VMValue>* fields = NULL;
    PropertySetFn setter = NULL;
    const char* refusal = NULL;
    // The receiver is an array, map, string, function or material: its
    // class's fields are shared by every object of the kind, so only the
    // class's hook may take the write.
    bool shared = false;
    if (IS_OBJECT(receiver)) {
        Obj* object = AS_OBJECT(receiver);
        switch (object->Type) {
        case OBJ_CLASS:
            fields = ((ObjClass*)object)->Fields;
            setter = ((ObjClass*)object)->PropertySet;
            break;
        case OBJ_NAMESPACE:
            refusal = "Cannot modify a namespace.";
            break;
        case OBJ_ENUM:
            refusal = "Cannot modify the values of an enumeration.";
            break;
        default:
            if (object->Class) {
                fields = object->Class->Fields;
                setter = object->Class->PropertySet;
                shared = true;
            }
            break;
        }
    }
    if (!fields) {
        if (refusal)
            ThrowRuntimeError(false, "%s", refusal);
        else
            ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
                GetValueTypeString(receiver));
        // Both operands give way to one null, matching the depth after a successful write.
        StackTop -= 2;
        Push(NULL_VAL);
        return;
    }
    if (!ScriptManager::Lock())
        return;
    // With the value gone, the receiver is the top slot, which the last line overwrites with the
    // result.
    StackTop--; // the value
    VMValue existing;
    bool stored = true;
    // On a class, an existing field is written first, then the hook is offered the write, and a
    // new field is made if the hook declines. A shared receiver has the hook alone, as adding a
    // field there would show up on every object of its kind.
    if (shared) {
        if (!(setter && setter(AS_OBJECT(receiver), hash, value, ID))) {
            ThrowRuntimeError(false, "Cannot set property %s on a value of type %s.", GetVariableOrMethodName(hash),
                GetValueTypeString(receiver));
            stored = false;
        }
    }
    else if (fields->GetIfExists(hash, &existing))
        stored = SetProperty(fields, hash, existing, value);
    else if (!(setter && setter(AS_OBJECT(receiver), hash, value, ID)))
        fields->Put(hash, value);
    ScriptManager::Unlock();
    // The result is the value as the script gave it, not the form it was converted to for a linked
    // field.
    StackTop[-1] = stored ? value : NULL_VAL;
}

// OP_SET_PROPERTY on an instance: its own field, an existing one written
// as SetProperty writes a table entry (a linked one converts and writes
// through), else the instance's hook, else a new field.
void VMThread::SetInstanceProperty(ObjInstance* instance, uint32 hash, VMValue value) {
    // Expects the receiver and the value still on the stack, as OpSetProperty leaves them, and
    // does the popping itself.
    if (!ScriptManager::Lock())
        return;
    StackTop--; // the value
    bool stored = true;
    LayoutEntry entry;
    if (InstanceFields::Find(instance, hash, &entry)) {
        // The entry says where the field lives, so the old value can be checked for a link and the
        // slot then overwritten without a second search.
        VMValue existing = InstanceFields::EntryValue(instance, entry);
        if (IS_LINKED(existing))
            stored = StoreLinked(existing, value);
        else
            instance->Slots[entry.Where] = value;
    }
    else if (!(instance->PropertySet && instance->PropertySet((Obj*)instance, hash, value, ID)))
        InstanceFields::Put(instance, hash, value); // Put: the hook may have made the field

    ScriptManager::Unlock();
    StackTop[-1] = stored ? value : NULL_VAL;
}

// Replaces the receiver with the integer 1 or 0. Absence is an ordinary answer and raises no
// error; a receiver that cannot have properties does.
void VMThread::OpHasProperty(uint32 hash) {
    VMValue receiver = Peek(0);
    bool result = false;
    if (IS_OBJECT(receiver)) {
        Obj* object = AS_OBJECT(receiver);
        switch (object->Type) {
        case OBJ_INSTANCE: {
            ObjInstance* instance = (ObjInstance*)object;
            if (!ScriptManager::Lock())
                return;
            result = InstanceFields::Has(instance, hash);
            ScriptManager::Unlock();
            // The lock is released before this call because HasProperty takes it itself. Fields
            // are skipped there, as in OpGetProperty, so both instructions agree on what an
            // instance has.
            if (!result)
                result = HasProperty(object, object->Class, hash, false, instance->PropertyGet);
            break;
        }
        case OBJ_CLASS:
            result = HasProperty(object, (ObjClass*)object, hash);
            break;
        case OBJ_NAMESPACE:
        case OBJ_ENUM:
            if (!ScriptManager::Lock())
                return;
            result = (object->Type == OBJ_NAMESPACE ? ((ObjNamespace*)object)->Fields : ((ObjEnum*)object)->Fields)
                         ->Exists(hash);
            ScriptManager::Unlock();
            break;
        default:
            if (object->Class) {
                result = HasProperty(object, object->Class, hash);
                break;
            }
            goto refused;
        }
        StackTop[-1] = INTEGER_VAL(result ? 1 : 0);
        return;
    }
refused:
    ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
        GetValueTypeString(receiver));
    StackTop[-1] = INTEGER_VAL(0);
}

// Raises its own error, so callers just test the result. They test it ahead of taking the lock, so
// a refused key leaves no lock to release.
bool VMThread::MapKeyUsable(VMValue index) {
    if (!IS_STRING(index)) {
        ThrowRuntimeError(false, "Cannot get value from map using non-String value as an index.");
        return false;
    }
    // A string whose first byte is zero also counts as empty, even if its Length is not 0.
    if (AS_STRING(index)->Length == 0 || !AS_CSTRING(index)[0]) {
        ThrowRuntimeError(false, "Cannot find value at empty key.");
        return false;
    }
    return true;
}

// Under the script lock, which the caller holds.
bool VMThread::ArrayIndexInside(ObjArray* array, int32 index) {
    // The size is made signed so that a negative index compares correctly. For three elements, 0
    // to 2 pass while -1 and 3 are refused; negative indices do not count from the end.
    int32 size = (int32)array->Values->size();
    if (index >= 0 && index < size)
        return true;
    ThrowRuntimeError(false, "Index %d is out of bounds of array of size %d.", index, size);
    return false;
}

// Takes the container and, above it, the index, and pushes one result. The result starts as null,
// so a failed read still leaves the stack balanced.
void VMThread::OpGetElement() {
    VMValue index = Pop();
    VMValue container = Pop();
    VMValue result = NULL_VAL;
    if (!IS_OBJECT(container))
        ThrowRuntimeError(false, "Cannot get value from non-Array or non-Map.");
    else if (IS_ARRAY(container)) {
        ObjArray* array = AS_ARRAY(container);
        if (!IS_INTEGER(index))
            ThrowRuntimeError(false, "Cannot get value from array using non-Integer value as an index.");
        else if (ScriptManager::Lock()) {
            // The check and the read share one hold of the lock, so another thread that takes the
            // lock cannot shrink the array between them.
            if (ArrayIndexInside(array, AS_INTEGER(index)))
                result = (*array->Values)[AS_INTEGER(index)];
            ScriptManager::Unlock();
        }
    }
    else if (IS_MAP(container)) {
        if (MapKeyUsable(index) && ScriptManager::Lock()) {
            ObjMap* map = AS_MAP(container);
            // The return value is ignored on purpose of the result: a missing key yields null
            // without an error, unlike an array index out of bounds.
            map->Values->GetIfExists(MapImpl::KeyHashOf(map, AS_STRING(index)), &result);
            ScriptManager::Unlock();
        }
    }
    else {
        ObjClass* klass = AS_OBJECT(container)->Class;
        // The hook fills a separate variable, so anything it writes before declining does not
        // become the result.
        VMValue value = NULL_VAL;
        if (klass && klass->ElementGet && klass->ElementGet(AS_OBJECT(container), index, &value, ID))
            result = value;
        else
            ThrowRuntimeError(false, "Cannot get value from object that's non-Array or non-Map.");
    }
    Push(result);
}

// Pops in the reverse of the pushing order: value, index, container. The value is pushed back if
// it was stored, otherwise null.
void VMThread::OpSetElement() {
    VMValue value = Pop();
    VMValue index = Pop();
    VMValue container = Pop();
    bool stored = false;
    if (!IS_OBJECT(container))
        ThrowRuntimeError(false, "Cannot set value in non-Array or non-Map.");
    else if (IS_ARRAY(container)) {
        ObjArray* array = AS_ARRAY(container);
        if (!IS_INTEGER(index))
            ThrowRuntimeError(false, "Cannot set value from array using non-Integer value as an index.");
        else if (ScriptManager::Lock()) {
            // Writing does not grow an array: with three elements, index 3 is an error and not an
            // append.
            if (ArrayIndexInside(array, AS_INTEGER(index))) {
                (*array->Values)[AS_INTEGER(index)] = value;
                stored = true;
            }
            ScriptManager::Unlock();
        }
    }
    else if (IS_MAP(container)) {
        if (MapKeyUsable(index) && ScriptManager::Lock()) {
            MapImpl::Put(AS_MAP(container), AS_STRING(index), value);
            stored = true;
            ScriptManager::Unlock();
        }
    }
    else {
        ObjClass* klass = AS_OBJECT(container)->Class;
        if (klass && klass->ElementSet && klass->ElementSet(AS_OBJECT(container), index, value, ID))
            stored = true;
        else
            ThrowRuntimeError(false, "Cannot set value in object that's non-Array or non-Map.");
    }
    Push(stored ? value : NULL_VAL);
}

void VMThread::OpPrint() {
    // The value is peeked, not popped, so it stays on the stack while it is turned into text. If
    // the buffer cannot be allocated nothing is logged, but the value is still removed.
    VMValue value = Peek(0);
    char* text = (char*)malloc(64);
    if (text) {
        text[0] = 0;
        PrintBuffer buffer;
        buffer.Buffer = &text;
        buffer.WriteIndex = 0;
        buffer.BufferSize = 64;
        Values::PrintValue(&buffer, value);
        Log::Print(Log::LOG_INFO, "%s", text);
        free(text);
    }
    Pop();
}

void VMThread::OpFailsafe(CallFrame* frame, uint16 offset) {
    // The offset counts from the start of the code, not from the current instruction. The address
    // is kept in the chunk, so it belongs to the function and not to this one call.
    frame->Function->Chunk.Failsafe = frame->IPStart + offset;
}

// Reads of the two switch layouts are bounded by the function's code: the
// verifier refuses them in loaded modules, but the interpreter must not read
// past a chunk that holds one anyway.
void VMThread::OpSwitchTable(CallFrame* frame) {
    // The table is a 16-bit count followed by entries of three bytes, a constant index and a
    // 16-bit distance. The first entry that matches the popped value decides the jump.
    uint8* end = frame->IPStart + frame->Function->Chunk.Count;
    if (frame->IP + 2 > end) {
        frame->IP = end;
        return;
    }
    uint16 count = ReadUInt16(frame);
    VMValue value = Pop();
    // Distances count from three bytes past the last entry. With two cases the entries take 6
    // bytes, so base is 9 bytes after the count.
    uint8* base = frame->IP + 3 * count + 3;
    bool haveDefault = false;
    uint16 defaultDistance = 0;
    for (uint16 i = 0; i < count; i++) {
        if (frame->IP + 3 > end)
            break;
        uint8 index = ReadByte(frame);
        uint16 distance = ReadUInt16(frame);
        // Index 0xFF marks the default, so cases can name constants 0 to 254. The default is
        // remembered and not taken at once, since a later case may still match.
        if (index == 0xFF) {
            haveDefault = true;
            defaultDistance = distance;
            continue;
        }
        std::vector<VMValue>* constants = frame->Function->Chunk.Constants;
        // An index outside the constant list matches nothing, and the search goes on with the next
        // entry.
        if (index < constants->size() && ScriptManager::ValuesSortaEqual(value, (*constants)[index])) {
            frame->IP = base + distance;
            return;
        }
    }
    // With no match and no default, IP stays behind the entries it has read and execution goes on
    // from there.
    if (haveDefault)
        frame->IP = base + defaultDistance;
}

void VMThread::OpSwitch(CallFrame* frame) {
    // Here entries vary in size: a kind byte and a 16-bit distance, then one byte for a constant
    // or a slot, four for a global's hash, none for the default. The four bytes checked below are
    // the length and count in front of them.
    uint8* end = frame->IPStart + frame->Function->Chunk.Count;
    if (frame->IP + 4 > end) {
        frame->IP = end;
        return;
    }
    uint16 length = ReadUInt16(frame);
    uint16 count = ReadUInt16(frame);
    VMValue value = Pop();
    // The length is stored because it cannot be worked out from the count. A constant, a global
    // and a default take 4 + 7 + 3 = 14 bytes; with that length, base is 15 bytes past the header.
    uint8* base = frame->IP + length + 1;
    bool haveDefault = false;
    uint16 defaultDistance = 0;
    for (uint16 i = 0; i < count; i++) {
        if (frame->IP + 3 > end)
            break;
        uint8 kind = ReadByte(frame);
        uint16 distance = ReadUInt16(frame);
        VMValue compared;
        switch (kind) {
        case 0: {
            if (frame->IP + 1 > end)
                return;
            uint8 index = ReadByte(frame);
            std::vector<VMValue>* constants = frame->Function->Chunk.Constants;
            // The operand byte was read before this test, so skipping the entry leaves IP at the
            // start of the next one.
            if (index >= constants->size())
                continue;
            compared = (*constants)[index];
            break;
        }
        case 1:
            if (frame->IP + 1 > end)
                return;
            compared = frame->Slots[ReadByte(frame)];
            break;
        case 2: {
            if (frame->IP + 4 > end)
                return;
            uint32 hash = ReadUInt32(frame);
            bool found;
            // An unknown global raises an error and is then compared as null, and the remaining
            // cases are still tried.
            compared = GetGlobalOrConstant(hash, &found);
            if (!found)
                ThrowRuntimeError(false, "Variable %s does not exist.", GetVariableOrMethodName(hash));
            break;
        }
        case 3:
            haveDefault = true;
            defaultDistance = distance;
            continue;
        default:
            continue;
        }
        // Cases are tried in the order they are stored, so of two equal ones the first wins.
        if (ScriptManager::ValuesSortaEqual(value, compared)) {
            frame->IP = base + distance;
            return;
        }
    }
    if (haveDefault)
        frame->IP = base + defaultDistance;
}

// Gives a class or enumeration its name. An unknown hash becomes hex padded with spaces to eight
// places, so 0x1A2B has four spaces in front.
static ObjString* MakeTokenName(uint32 hash) {
    char* text;
    if (ScriptManager::Tokens && ScriptManager::Tokens->GetIfExists(hash, &text) && text)
        return CopyString(text);
    char name[16];
    snprintf(name, sizeof name, "%8X", hash);
    return CopyString(name);
}

// Leaves the new class on the stack, where OpInherit expects to find it.
void VMThread::OpClass(uint32 hash, uint8 flag) {
    ObjClass* klass = NewClass(hash);
    klass->Type = flag;
    klass->Name = MakeTokenName(hash);
    Push(OBJECT_VAL(klass));
}

void VMThread::OpInherit(uint32 hash) {
    // Records just the parent's hash and looks nothing up, so the parent need not exist yet at
    // this point. An empty stack or a top value that is not a class is left alone.
    if (StackTop > Stack && IS_CLASS(Peek(0)))
        AS_CLASS(Peek(0))->ParentHash = hash;
}

void VMThread::OpMethod(CallFrame* frame, uint8 index, uint32 hash) {
    std::vector<ObjFunction*>* functions = frame->Module ? frame->Module->Functions : NULL;
    // The index must lie inside the module's function list and the stack must not be empty;
    // otherwise no method is defined.
    if (!functions || index >= functions->size() || StackTop <= Stack)
        return;
    ScriptManager::DefineMethod(this, (*functions)[index], hash);
}

void VMThread::OpEvent(CallFrame* frame, uint8 index) {
    std::vector<ObjFunction*>* functions = frame->Module ? frame->Module->Functions : NULL;
    if (!functions || index >= functions->size())
        return;
    Push(OBJECT_VAL((*functions)[index]));
}

// Replaces the value on top with the parent of the class concerned, or with null after an error.
void VMThread::OpGetSuperclass(CallFrame* frame) {
    VMValue value = Peek(0);
    ObjClass* klass = NULL;
    // A class stands for itself here, so it is tested before the general object case, which would
    // take the class's own Class instead.
    if (IS_INSTANCE(value))
        klass = AS_OBJECT(value)->Class;
    else if (IS_CLASS(value))
        klass = AS_CLASS(value);
    else if (IS_OBJECT(value))
        klass = AS_OBJECT(value)->Class;
    if (!klass) {
        ThrowRuntimeError(false, "Only instances and classes have superclasses; value was of type %s.",
            GetValueTypeString(value));
        StackTop[-1] = NULL_VAL;
        return;
    }
    if (!ScriptManager::Lock()) {
        StackTop[-1] = NULL_VAL;
        return;
    }
    // The class that defines the running method takes precedence over the object's class. Let C
    // extend B and B extend A: in a method of B called on a C, the superclass must be A. Starting
    // from C would give B, and a super call would enter the same method again.
    ObjClass* methodClass = GetMethodClass(frame->Function);
    if (methodClass)
        klass = methodClass;
    ObjClass* parent = ScriptManager::GetClassParent(klass);
    if (parent)
        StackTop[-1] = OBJECT_VAL(parent);
    else {
        ThrowRuntimeError(false, "Class '%s' has no superclass!", GetClassNameText(klass));
        StackTop[-1] = NULL_VAL;
    }
    ScriptManager::Unlock();
}

// Leaves the enumeration on the stack so that members can be added to it.
void VMThread::OpNewEnum(uint32 hash) {
    ObjEnum* enumeration = NewEnum(hash);
    enumeration->Name = MakeTokenName(hash);
    Push(OBJECT_VAL(enumeration));
}

// Works out the next member's value from the previous one and the step above it: 4 and 1 give 5.
// If either is not a number, both are dropped and the result is null.
void VMThread::OpEnumNext() {
    VMValue step = Peek(0);
    VMValue previous = Peek(1);
    if (IS_NUMBER(step) && IS_NUMBER(previous)) {
        VMValue sum = Values_Plus();
        Push(sum);
        return;
    }
    StackTop -= 2;
    Push(NULL_VAL);
}

// Takes the enumeration and, above it, the member's value, and leaves the value. On an error or a
// failed lock null takes its place, so the depth is the same on all paths.
void VMThread::OpAddEnum(uint32 hash) {
    VMValue value = Peek(0);
    VMValue target = Peek(1);
    if (!IS_ENUM(target)) {
        ThrowRuntimeError(false, "Unexpected value type; value was of type %s.", GetValueTypeString(target));
        StackTop -= 2;
        Push(NULL_VAL);
        return;
    }
    if (!ScriptManager::Lock()) {
        StackTop -= 2;
        Push(NULL_VAL);
        return;
    }
    AS_ENUM(target)->Fields->Put(hash, value);
    StackTop -= 2;
    Push(value);
    ScriptManager::Unlock();
}

// Copies the members of a namespace into the globals, so scripts can name them without a prefix.
void VMThread::OpUseNamespace(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    VMValue value;
    bool found = ScriptManager::Globals->GetIfExists(hash, &value) ||
                 ScriptManager::Constants->GetIfExists(hash, &value);
    if (!found)
        ThrowRuntimeError(false, "Namespace %s does not exist.", GetVariableOrMethodName(hash));
    else if (!IS_NAMESPACE(value))
        ThrowRuntimeError(false, "Value was not a namespace.");
    else {
        ObjNamespace* space = AS_NAMESPACE(value);
        // The copy is made once. Using the namespace again changes nothing, so members added to it
        // later are not brought in, and globals reassigned since then are not reset.
        if (!space->InUse) {
            space->Fields->WithAll([](uint32 key, VMValue member) {
                VMValue existing;
                bool exists = ScriptManager::Globals->GetIfExists(key, &existing) ||
                              ScriptManager::Constants->GetIfExists(key, &existing);
                // A class that meets an existing class of the same name extends it. Other members
                // overwrite a global of that name, or hide a constant, because globals are
                // searched first.
                if (exists && IS_CLASS(member) && IS_CLASS(existing))
                    DoClassExtension(member, existing, false);
                else
                    ScriptManager::Globals->Put(key, member);
            });
            space->InUse = true;
        }
    }
    ScriptManager::Unlock();
}

// ---------------------------------------------------------------- with loops

void VMThread::OpWith(CallFrame* frame, uint8 mode, uint8 slot, uint16 distance) {
    // A loop runs START once, STEP after each pass and END once. The frame keeps two stacks that
    // must rise and fall together: the iterators, and the values their receiver slots held before
    // the loop.
    switch (mode) {
    case WITH_MODE_START:
    case WITH_MODE_START_SLOT: {
        VMValue target = Peek(0);
        Pop();
        // A target with no receivers skips the body together with the step
        // and end instructions after it, so the loop's stacks stay balanced.
        WithIter iter;
        VMValue receiver;
        if (!WithLoop::Start(target, &iter, &receiver)) {
            frame->IP += distance;
            return;
        }
        // Tested before anything is pushed, so a refused loop skips its body with both stacks
        // unchanged.
        if (frame->WithIteratorStackTop >= frame->WithIteratorStack + WITH_STACK_MAX) {
            ThrowRuntimeError(false, "Too many nested with statements! (Count %d / %d)", WITH_STACK_MAX + 1,
                WITH_STACK_MAX);
            frame->IP += distance;
            return;
        }
        // The slot number travels with the iterator, because STEP and END read it from there and
        // not from their operands.
        iter.ReceiverSlot = slot;
        *frame->WithReceiverStackTop++ = frame->Slots[slot];
        // The slot's old content was saved on the line above; swapping the two would save the new
        // receiver instead.
        frame->Slots[slot] = receiver;
        *frame->WithIteratorStackTop++ = iter;
        return;
    }
    case WITH_MODE_STEP: {
        if (frame->WithIteratorStackTop <= frame->WithIteratorStack)
            return;
        WithIter* iter = frame->WithIteratorStackTop - 1;
        // The outer value goes back before the iterator moves on. If no receiver is left, the slot
        // is thus already restored when control falls through to END.
        frame->Slots[iter->ReceiverSlot] = frame->WithReceiverStackTop[-1];
        VMValue receiver;
        if (WithLoop::Step(iter, &receiver)) {
            frame->Slots[iter->ReceiverSlot] = receiver;
            // Jumps back to repeat the body. With IP at offset 120 and a distance of 40, execution
            // resumes at 80.
            frame->IP -= distance;
        }
        return;
    }
    case WITH_MODE_END: {
        // Without an open loop there is nothing to pop, and decrementing would move both tops
        // below their stacks.
        if (frame->WithIteratorStackTop <= frame->WithIteratorStack)
            return;
        WithIter* iter = --frame->WithIteratorStackTop;
        VMValue saved = *--frame->WithReceiverStackTop;
        // Puts back what the slot held before the loop. The popped iterator is still readable
        // here, as its entry is not overwritten until another loop starts.
        frame->Slots[iter->ReceiverSlot] = saved;
        return;
    }
    default:
        return;
    }
}

