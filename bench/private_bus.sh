# SPDX-License-Identifier: MIT
# Sourced by the benchmarks' scripts: start_private_bus FOLDER starts a session bus of their own,
# from a configuration that lists no service folders, listening in FOLDER; BUS_ADDRESS is its
# address and BUS_PID the daemon, which the caller ends.
start_private_bus() {
  local folder=$1
  cat >"$folder/bus.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$folder/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOC
  { read -r BUS_ADDRESS; read -r BUS_PID; } < <(dbus-daemon --config-file="$folder/bus.conf" \
    --fork --print-address=1 --print-pid=1)
}
