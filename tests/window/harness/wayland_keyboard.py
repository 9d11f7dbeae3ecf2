"""A keyboard for a headless Wayland compositor: one virtual keyboard (the protocol wtype speaks)
with a US layout on Linux key codes, there from the compositor's start to its end, as a player's
keyboard is.

It speaks the Wayland wire protocol itself, on a socket of its own, since Debian has no Python
binding for it: a message is the object's id, its size and opcode, then its arguments as 32-bit
words (strings with their length first, padded to a word); file descriptors travel beside it.
"""

import os
import socket
import struct
import time

# Linux input event codes of the keys the tests type, by X keysym name.
KEY_CODES = {
    "Escape": 1, "1": 2, "Tab": 15, "Return": 28, "Control_L": 29, "a": 30, "Shift_L": 42,
    "z": 44, "Shift_R": 54, "Alt_L": 56, "space": 57, "F1": 59, "F2": 60, "F10": 68,
    "Num_Lock": 69, "KP_8": 72, "KP_4": 75, "KP_6": 77, "KP_2": 80, "KP_Enter": 96,
    "Control_R": 97, "Alt_R": 100, "Up": 103, "Left": 105, "Right": 106, "Down": 108, "F24": 194,
}
# A full US keyboard, compiled by the compositor from the system's XKB data. Its layout has a
# name, as a hardware keyboard's has: SDL looks keys up by their codes then.
KEYMAP = b"""xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
\0"""
KEYMAP_FORMAT_XKB_V1 = 1
PRESSED, RELEASED = 1, 0
DISPLAY_ID = 1


class ProtocolError(Exception):
    pass


class VirtualKeyboard:
    """Connects to the compositor's socket at path and adds the keyboard to its seat."""

    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.next_id = DISPLAY_ID + 1
        self.received = b""
        self.globals = {}
        self.started = time.monotonic()
        try:
            registry = self._new_id()
            self._send(DISPLAY_ID, 1, struct.pack("<I", registry))  # wl_display.get_registry
            self.roundtrip(registry)
            seat = self._bind("wl_seat", 1)
            manager = self._bind("zwp_virtual_keyboard_manager_v1", 1)
            self.keyboard = self._new_id()
            # zwp_virtual_keyboard_manager_v1.create_virtual_keyboard(seat, id)
            self._send(manager, 0, struct.pack("<II", seat, self.keyboard))
            self._upload_keymap()
            self.roundtrip()
        except BaseException:
            self.sock.close()
            raise

    def close(self):
        self.sock.close()

    # ---- keys -------------------------------------------------------------------------------

    def send_keys(self, events):
        """Sends (key name, pressed) events in one write and waits until the compositor has
        taken them all."""
        body = b""
        for name, pressed in events:
            body += self._message(self.keyboard, 1, struct.pack(
                "<III", self._time_ms(), KEY_CODES[name], PRESSED if pressed else RELEASED))
        self.sock.sendall(body)
        self.roundtrip()

    def _time_ms(self):
        return int((time.monotonic() - self.started) * 1000) & 0xFFFFFFFF

    # ---- the wire ---------------------------------------------------------------------------

    def _new_id(self):
        new, self.next_id = self.next_id, self.next_id + 1
        return new

    @staticmethod
    def _message(target, opcode, body=b""):
        return struct.pack("<II", target, (8 + len(body)) << 16 | opcode) + body

    def _send(self, target, opcode, body=b"", fds=()):
        message = self._message(target, opcode, body)
        if fds:
            socket.send_fds(self.sock, [message], list(fds))
        else:
            self.sock.sendall(message)

    @staticmethod
    def _string(text):
        raw = text.encode() + b"\0"
        return struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)

    def _bind(self, interface, version):
        if interface not in self.globals:
            raise ProtocolError(f"the compositor offers no {interface}")
        new = self._new_id()
        # wl_registry.bind(name, new_id of an interface named in the request)
        self._send(self.registry, 0, struct.pack("<I", self.globals[interface]) +
                   self._string(interface) + struct.pack("<II", version, new))
        return new

    def _upload_keymap(self):
        fd = os.memfd_create("snake-keymap")
        try:
            os.write(fd, KEYMAP)
            # zwp_virtual_keyboard_v1.keymap(format, fd, size)
            self._send(self.keyboard, 0, struct.pack("<II", KEYMAP_FORMAT_XKB_V1, len(KEYMAP)),
                       fds=[fd])
        finally:
            os.close(fd)

    def roundtrip(self, registry=None):
        """Waits until the compositor has handled every request sent so far; notes the globals
        it announces on the registry, if one is given."""
        if registry is not None:
            self.registry = registry
        callback = self._new_id()
        self._send(DISPLAY_ID, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            target, opcode, body = self._read_event()
            if target == callback and opcode == 0:
                return
            if target == DISPLAY_ID and opcode == 0:
                _object, code = struct.unpack_from("<II", body)
                raise ProtocolError(f"the compositor refused a request (code {code}): "
                                    f"{self._read_string(body, 8)}")
            if target == getattr(self, "registry", None) and opcode == 0:
                name, = struct.unpack_from("<I", body)
                self.globals.setdefault(self._read_string(body, 4), name)

    @staticmethod
    def _read_string(body, offset):
        length, = struct.unpack_from("<I", body, offset)
        return body[offset + 4:offset + 4 + length].rstrip(b"\0").decode()

    def _read_event(self):
        while True:
            if len(self.received) >= 8:
                target, word = struct.unpack_from("<II", self.received)
                size = word >> 16
                if len(self.received) >= size:
                    body = self.received[8:size]
                    self.received = self.received[size:]
                    return target, word & 0xFFFF, body
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ProtocolError("the compositor closed the connection")
            self.received += chunk
