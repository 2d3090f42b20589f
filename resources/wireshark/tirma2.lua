-- Wireshark dissector for captures of the ТИРМА-2 line made by tirma2 and tirma2-cli
-- (--capture FILE, or "Записывать сеанс…" in the line monitor).
--
-- The capture's link type is 147 (USER0). Each packet: byte 0 the direction (0 from the PC
-- to the device, 1 from the device to the PC), byte 1 the kind (0 a frame, 1 bytes that
-- made no frame, 2 an answer too short for its decoder, 3 the line speed, then 4 bytes of
-- baud, high byte first), then the bytes as they crossed the line. A frame:
--   0xAA, 0x01 in requests, device number (2 bytes, high first), code, N, N data bytes,
--   checksum: the sum of the bytes before it, 16 bits, high byte first.
--
-- Use: wireshark -X lua_script:tirma2.lua capture.pcap, or copy the file into
-- ~/.local/lib/wireshark/plugins/.

local tirma2 = Proto("tirma2", "TIRMA-2 line")

local directions = { [0] = "PC -> device", [1] = "device -> PC" }
local kinds = { [0] = "frame", [1] = "bytes that made no frame", [2] = "answer too short for its decoder",
                [3] = "line speed" }
local requests = { [0] = "speed set / presence", [1] = "status / calibration sample", [2] = "configuration read",
                   [3] = "configuration write", [4] = "clock set", [6] = "protocol page", [7] = "operating-time record",
                   [8] = "operating-time record reset", [15] = "firmware version" }
local answers = { [0] = "acknowledgement", [1] = "status / calibration sample", [2] = "configuration",
                  [3] = "write acknowledgement", [4] = "clock set", [6] = "protocol page",
                  [7] = "operating-time record", [8] = "operating-time record reset", [15] = "firmware version" }

local f = tirma2.fields
f.direction = ProtoField.uint8("tirma2.direction", "Direction", base.DEC, directions)
f.kind = ProtoField.uint8("tirma2.kind", "Kind", base.DEC, kinds)
f.bytes = ProtoField.bytes("tirma2.bytes", "Bytes on the line")
f.baud = ProtoField.uint32("tirma2.baud", "Line speed, baud")
f.noise = ProtoField.bytes("tirma2.unframed", "Bytes that made no frame")
f.mark = ProtoField.uint8("tirma2.mark", "Request mark", base.HEX)
f.device = ProtoField.uint16("tirma2.device", "Device number")
f.code = ProtoField.uint8("tirma2.code", "Code")
f.length = ProtoField.uint8("tirma2.length", "Data length")
f.data = ProtoField.bytes("tirma2.data", "Data")
f.checksum = ProtoField.uint16("tirma2.checksum", "Checksum", base.HEX)
f.checksum_ok = ProtoField.bool("tirma2.checksum_ok", "Checksum valid")
f.short = ProtoField.bool("tirma2.short", "Too short for its decoder")
-- Status answer.
f.st_flags = ProtoField.uint8("tirma2.status.flags", "State flags", base.HEX)
f.st_relays = ProtoField.bool("tirma2.status.relays", "Relays on", 8, nil, 0x10)
f.st_normal = ProtoField.bool("tirma2.status.normal", "Voltage normal", 8, nil, 0x40)
f.st_critical = ProtoField.bool("tirma2.status.critical", "Voltage critical", 8, nil, 0x80)
f.st_supply = ProtoField.uint16("tirma2.status.supply", "Supply voltage Un, V")
f.st_zs = ProtoField.uint8("tirma2.status.zs", "ZS")
f.st_u = ProtoField.uint16("tirma2.status.u", "Channel voltage, V")
f.st_clock = ProtoField.string("tirma2.status.clock", "Device clock")
f.st_time = ProtoField.uint32("tirma2.status.operating", "Operating time, s")
f.st_starts = ProtoField.uint16("tirma2.status.starts", "Motor starts")
f.st_selfstarts = ProtoField.uint8("tirma2.status.selfstarts", "Self-starts")
-- Configuration answer.
f.cf_speed = ProtoField.uint8("tirma2.config.speed", "Speed code")
f.cf_limit = ProtoField.uint8("tirma2.config.limit", "Limit voltage of the inputs, V")
f.cf_inuse = ProtoField.uint8("tirma2.config.inuse", "Inputs in use", base.HEX)
f.cf_normal = ProtoField.uint8("tirma2.config.normal", "Normal voltage, V")
f.cf_critical = ProtoField.uint8("tirma2.config.critical", "Critical voltage, V")
f.cf_selfstart = ProtoField.uint8("tirma2.config.selfstart", "Self-start delay, s")
f.cf_permission = ProtoField.uint8("tirma2.config.permission", "Self-start permission time, s")
f.cf_coefficient = ProtoField.uint16("tirma2.config.coefficient", "Calibration coefficient")
f.cf_types = ProtoField.uint8("tirma2.config.types", "Input types", base.HEX)
f.cf_equipment = ProtoField.bytes("tirma2.config.equipment", "Equipment type (Windows-1251)")
f.cf_installation = ProtoField.bytes("tirma2.config.installation", "Object or installation (Windows-1251)")
f.cf_protocol = ProtoField.uint8("tirma2.config.protocol", "Bus protocol", base.DEC, { [0] = "ZORBUS", [1] = "ZORMBR" })
f.cf_address = ProtoField.uint8("tirma2.config.address", "Network address")

local function bcd(b, tens) return bit.rshift(bit.band(b, tens), 4) * 10 + bit.band(b, 0x0F) end

local function status(tree, d)
    local s = tree:add(tirma2, d, "Status")
    s:add(f.st_flags, d(1, 1))
    s:add(f.st_relays, d(1, 1))
    s:add(f.st_normal, d(1, 1))
    s:add(f.st_critical, d(1, 1))
    s:add(f.st_supply, d(2, 2))
    s:add(f.st_zs, d(4, 1))
    for i = 0, 5 do s:add(f.st_u, d(5 + 2 * i, 2)):prepend_text("U" .. (i + 1) .. ": ") end
    local c = string.format("%02d:%02d:%02d %02d.%02d.20%02d", bcd(d(19, 1):uint(), 0x30), bcd(d(18, 1):uint(), 0x70),
        bcd(d(17, 1):uint(), 0x70), bcd(d(20, 1):uint(), 0x30), bcd(d(21, 1):uint(), 0x10), bcd(d(22, 1):uint(), 0xF0))
    s:add(f.st_clock, d(17, 6), c)
    s:add(f.st_time, d(25, 4))
    s:add(f.st_starts, d(29, 2))
    s:add(f.st_selfstarts, d(31, 1))
    return string.format("Un %d V, clock %s", d(2, 2):uint(), c)
end

local function configuration(tree, d)
    local s = tree:add(tirma2, d, "Configuration")
    s:add(f.cf_speed, d(0, 1))
    s:add(f.cf_limit, d(1, 1))
    s:add(f.cf_inuse, d(5, 1))
    s:add(f.cf_normal, d(14, 1))
    s:add(f.cf_critical, d(15, 1))
    s:add(f.cf_selfstart, d(16, 1))
    s:add(f.cf_permission, d(17, 1))
    for i = 0, 6 do s:add(f.cf_coefficient, d(18 + 2 * i, 2)):prepend_text(i == 0 and "Un: " or ("U" .. i .. ": ")) end
    s:add(f.cf_types, d(32, 1))
    s:add(f.cf_equipment, d(33, 16))
    s:add(f.cf_installation, d(49, 16))
    s:add(f.cf_protocol, d(65, 1))
    s:add(f.cf_address, d(66, 1))
    return string.format("Uнорм %d V, Uкрит %d V", d(14, 1):uint(), d(15, 1):uint())
end

-- Dissects the frame at the start of `bytes`; returns the text for the Info column.
local function frame(tree, bytes, direction, kind)
    if bytes:len() < 8 then return "frame cut short" end
    local n = bytes(5, 1):uint()
    tree:add(f.mark, bytes(1, 1))
    tree:add(f.device, bytes(2, 2))
    tree:add(f.code, bytes(4, 1))
    tree:add(f.length, bytes(5, 1))
    local code = bytes(4, 1):uint()
    local names = direction == 0 and requests or answers
    local info = string.format("device %d, %s %d %s", bytes(2, 2):uint(), direction == 0 and "request" or "answer",
        code, names[code] or "unknown")
    if bytes:len() < n + 8 then return info .. ", frame cut short" end
    if n > 0 then tree:add(f.data, bytes(6, n)) end
    local sum = 0
    for i = 0, n + 5 do sum = sum + bytes(i, 1):uint() end
    sum = bit.band(sum, 0xFFFF)
    tree:add(f.checksum, bytes(6 + n, 2))
    tree:add(f.checksum_ok, bytes(6 + n, 2), sum == bytes(6 + n, 2):uint())
    if sum ~= bytes(6 + n, 2):uint() then return info .. ", checksum wrong" end
    if kind == 2 then
        tree:add(f.short, bytes(5, 1), true)
        return info .. ", too short for its decoder"
    end
    if direction == 1 and n > 0 then
        local d = bytes(6, n)
        if code == 1 and n >= 34 and d(0, 1):uint() == 0 then return info .. ": " .. status(tree, d) end
        if code == 2 and n >= 69 then return info .. ": " .. configuration(tree, d) end
    end
    return info
end

function tirma2.dissector(buf, pinfo, root)
    if buf:len() < 2 then return end
    pinfo.cols.protocol = "TIRMA-2"
    local direction = buf(0, 1):uint()
    local kind = buf(1, 1):uint()
    local tree = root:add(tirma2, buf(), "TIRMA-2 line")
    tree:add(f.direction, buf(0, 1))
    tree:add(f.kind, buf(1, 1))
    pinfo.cols.src = direction == 0 and "PC" or "device"
    pinfo.cols.dst = direction == 0 and "device" or "PC"
    if kind == 3 then
        tree:add(f.baud, buf(2, 4))
        pinfo.cols.info = string.format("line speed %d baud", buf(2, 4):uint())
        return
    end
    if buf:len() < 3 then return end
    local bytes = buf(2)
    tree:add(f.bytes, bytes)
    if kind == 1 then
        tree:add(f.noise, bytes)
        local info = string.format("%d bytes that made no frame", bytes:len())
        -- A frame among them (one with a broken checksum, say) is shown as such.
        for i = 0, bytes:len() - 8 do
            if bytes(i, 1):uint() == 0xAA then
                info = info .. "; " .. frame(tree, bytes(i), direction, kind)
                break
            end
        end
        pinfo.cols.info = info
        return
    end
    pinfo.cols.info = frame(tree, bytes, direction, kind)
end

DissectorTable.get("wtap_encap"):add(wtap.USER0, tirma2)
